/*
 * A function-local static pointer, written by SetMainWindow and read by MainWindow.
 */
#include "ui/IMainWindow.h"

namespace {

IMainWindow*& Current() {
    static IMainWindow* window = nullptr;
    return window;
}

}  // namespace

IMainWindow* MainWindow() { return Current(); }

void SetMainWindow(IMainWindow* window) { Current() = window; }
