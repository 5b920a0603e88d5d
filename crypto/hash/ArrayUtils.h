#pragma once
// Array helpers shared by the hash, cipher, random and elliptic-curve layers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bytes.h"

class TArrayUtils {
public:
    // Runs over the whole common length; different lengths are never equal.
    static bool ConstantTimeAreEqual(const TBytes& a, const TBytes& b);

    // array[from, to) := value.
    static void Fill(TBytes& buf, int32_t from, int32_t to, uint8_t value);
    static void Fill(std::vector<uint32_t>& buf, int32_t from, int32_t to, uint32_t value);
    static void Fill(std::vector<int32_t>& buf, int32_t from, int32_t to, int32_t value);
    static void Fill(std::vector<uint64_t>& buf, int32_t from, int32_t to, uint64_t value);

    static void ZeroFill(TBytes& buf);
    static void ZeroFill(std::vector<uint32_t>& buf);
    static void ZeroFill(std::vector<uint64_t>& buf);

    // Equal lengths and contents.
    static bool AreEqual(const TBytes& a, const TBytes& b);
    static bool AreEqual(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

    // True when no byte is 0.
    static bool NoZeroes(const TBytes& data);

    // New array of to - from bytes from data[from] on (zero where data ends first);
    // to < from raises EArgumentCryptoException "<from> \" > \" <to>".
    static TBytes CopyOfRange(const TBytes& data, int32_t from, int32_t to);

    // b followed by the bytes.
    static TBytes Prepend(const TBytes& data, uint8_t b);

    // h = length + 1, then from the last element down: h = (h * 257) xor element.
    static int32_t GetArrayHashCode(const TBytes& data);
    static int32_t GetArrayHashCode(const std::vector<uint32_t>& data);
    static int32_t GetArrayHashCode(const std::vector<uint32_t>& data, int32_t off, int32_t len);
    // Pointer form (null gives 0).
    static int32_t GetArrayHashCode(const uint32_t* data, int32_t off, int32_t len);
    static int32_t GetArrayHashCode(const std::vector<uint64_t>& data, int32_t off, int32_t len);
    static int32_t GetArrayHashCode(const uint64_t* data, int32_t off, int32_t len);
};
