// Destroys the test program's application object after the last test.
#include "SecurityUiSupport.h"

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete SecurityTestAppPointer();
        SecurityTestAppPointer() = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
