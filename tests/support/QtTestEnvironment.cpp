// Destroys the window-test program's application object after the last test, while Qt's
// own static objects still exist. Compiled into each window-test program that uses
// TestApp() (see their CMakeLists.txt); tests/support has no program of its own.
#include "tests/support/UiTestSupport.h"

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete TestAppPointer();
        TestAppPointer() = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
