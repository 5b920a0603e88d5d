/*
 * Holds the installed generator link in a function-local static; GeneratorLink falls back to a
 * static TNoGeneratorLink while none is installed.
 */
#include "ui/GeneratorLink.h"

#include <stdexcept>

namespace {

std::shared_ptr<IGeneratorLink>& CurrentLink() {
    static std::shared_ptr<IGeneratorLink> link;
    return link;
}

}  // namespace

// Throws std::runtime_error, so connecting with no link installed fails loudly.
void TNoGeneratorLink::GConnect() { throw std::runtime_error("No serial port"); }

IGeneratorLink& GeneratorLink() {
    static TNoGeneratorLink none;
    if (CurrentLink()) return *CurrentLink();
    return none;
}

std::shared_ptr<IGeneratorLink> SetGeneratorLink(std::shared_ptr<IGeneratorLink> link) {
    std::shared_ptr<IGeneratorLink> previous = CurrentLink();
    CurrentLink() = std::move(link);
    return previous;
}
