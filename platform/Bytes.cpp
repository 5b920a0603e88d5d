/*
 * Wiping helpers: SecureZero writes zeros through a volatile pointer byte by byte; the two
 * wrappers skip empty buffers.
 */
#include "platform/Bytes.h"

void SecureZero(void* data, size_t size) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    while (size--) *p++ = 0;
}

void ZeroBytes(TBytes& bytes) {
    if (!bytes.empty()) SecureZero(bytes.data(), bytes.size());
}

void ZeroString(std::string& s) {
    if (!s.empty()) SecureZero(s.data(), s.size());
}
