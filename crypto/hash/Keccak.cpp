#include "crypto/hash/Keccak.h"

#include <cstring>

namespace {

constexpr uint64_t kRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};

// Rotation offsets and lane order of the combined rho and pi steps.
constexpr int kRho[24] = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 2, 14, 27, 41, 56, 8, 25, 43, 62, 18, 39, 61, 20, 44};
constexpr int kPi[24] = {10, 7, 11, 17, 18, 3, 5, 16, 8, 21, 24, 4, 15, 23, 19, 13, 12, 2, 20, 14, 22, 9, 6, 1};

inline uint64_t Rotl64(uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

inline uint64_t LoadLE64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

void KeccakF1600(uint64_t st[25]) {
    uint64_t bc[5];
    for (int round = 0; round < 24; ++round) {
        // theta
#pragma GCC unroll 5
        for (int i = 0; i < 5; ++i) bc[i] = st[i] ^ st[i + 5] ^ st[i + 10] ^ st[i + 15] ^ st[i + 20];
#pragma GCC unroll 5
        for (int i = 0; i < 5; ++i) {
            uint64_t t = bc[(i + 4) % 5] ^ Rotl64(bc[(i + 1) % 5], 1);
#pragma GCC unroll 5
            for (int j = 0; j < 25; j += 5) st[j + i] ^= t;
        }
        // rho and pi
        uint64_t t = st[1];
#pragma GCC unroll 24
        for (int i = 0; i < 24; ++i) {
            int j = kPi[i];
            uint64_t next = st[j];
            st[j] = Rotl64(t, kRho[i]);
            t = next;
        }
        // chi
#pragma GCC unroll 5
        for (int j = 0; j < 25; j += 5) {
#pragma GCC unroll 5
            for (int i = 0; i < 5; ++i) bc[i] = st[j + i];
#pragma GCC unroll 5
            for (int i = 0; i < 5; ++i) st[j + i] ^= (~bc[(i + 1) % 5]) & bc[(i + 2) % 5];
        }
        // iota
        st[0] ^= kRoundConstants[round];
    }
}

// ---------------------------------------------------------------------------------------
// TSHA3

TSHA3::TSHA3(int32_t hashSize) : TBlockHash(hashSize, 200 - 2 * hashSize) {}

void TSHA3::Initialize() {
    FState.fill(0);
    TBlockHash::Initialize();
}

void TSHA3::TransformBlock(const uint8_t* data, int32_t length, int32_t index) {
    ZD_CHECK(length == GetBlockSize() && index >= 0 && length % 8 == 0);
    const uint8_t* p = data + index;
    const int lanes = length / 8;
    for (int i = 0; i < lanes; ++i) FState[static_cast<size_t>(i)] ^= LoadLE64(p + 8 * i);
    KeccakF1600(FState.data());
}

void TSHA3::Finish() {
    const int32_t position = FBuffer.GetPosition();
    const int32_t blockLength = FBuffer.GetLength();
    uint8_t* block = FBuffer.Data();
    std::memset(block + position, 0, static_cast<size_t>(blockLength - position));
    FBuffer.SetPosition(0);
    block[position] = GetHashMode();
    block[blockLength - 1] ^= 0x80;
    TransformBlock(block, blockLength, 0);
}

void TSHA3::GetResultInto(uint8_t* out) {
    const int32_t size = GetHashSize();
    for (int32_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(FState[static_cast<size_t>(i / 8)] >> (8 * (i % 8)));
}

void TSHA3::AssignChainingState(const TBlockHash& other) { FState = static_cast<const TSHA3&>(other).FState; }

// ---------------------------------------------------------------------------------------
// TKeccak_256

TKeccak_256::TKeccak_256() : TKeccak(32) {}

IHashPtr TKeccak_256::Clone() const {
    auto copy = std::make_shared<TKeccak_256>();
    copy->FState = FState;
    copy->CopyFrameworkFrom(*this);
    return copy;
}
