// Destroys the test program's application object after the last test, while Qt's own
// static objects still exist.
#include "tests/app_ui/UiTestSupport.h"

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
