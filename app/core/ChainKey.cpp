#include "app/core/ChainKey.h"

// Temporary body: the real one follows.
std::string GetModifyPrivateKey(const std::string&, const std::string&) {
    throw EKeyDerivationError("not implemented yet");
}
