#pragma once
// Byte arrays and the wiping of secrets, shared by every layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// Overwrites size bytes at data with zero in a way the optimiser cannot drop.
void SecureZero(void* data, size_t size);

// Overwrites every byte of bytes with zero (the length stays).
void ZeroBytes(TBytes& bytes);

// Overwrites every character of s with '\0' in place, keeping its length.
// std::string never shares its buffer, so no other string is touched.
void ZeroString(std::string& s);
