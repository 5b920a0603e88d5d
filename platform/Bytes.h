#pragma once
// Byte arrays and the wiping of secrets, shared by every layer.
#include <cstddef>
#include <cstdint>
#include <vector>

using TBytes = std::vector<uint8_t>;

// Overwrites size bytes at data with zero in a way the optimiser cannot drop.
void SecureZero(void* data, size_t size);

// Overwrites every byte of bytes with zero (the length stays).
void ZeroBytes(TBytes& bytes);
