#include "security/ui/PasswordGate.h"

bool RunPasswordGate() { return true; }
