/*
 * Implements the Keccak-f[1600] permutation and the sponge that TSHA3 and its Keccak subclasses
 * run on it. TransformBlock XORs one rate-sized block into the first lanes of the 25-lane state
 * and permutes it. Finish pads the partial block left in the framework buffer with the mode byte
 * and a final 0x80 bit, then absorbs it. GetResultInto reads the digest little-endian from the
 * lanes. The hash state lives only in FState, so cloning and AssignChainingState copy that array.
 */
#include "crypto/hash/Keccak.h"

#include <cstring>

namespace {

// One constant per round, XORed into lane 0 as the last step of each of the 24 rounds.
constexpr uint64_t kRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL, 0x000000000000808bULL,
    0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL, 0x000000000000008aULL, 0x0000000000000088ULL,
    0x0000000080008009ULL, 0x000000008000000aULL, 0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL,
    0x8000000000008003ULL, 0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};

// Every call here passes an n from 1 to 62, so neither shift is by 64.
inline uint64_t Rotl64(uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

inline uint64_t LoadLE64(const uint8_t* p) {
    uint64_t v = 0;
    // Reads p[7] first and p[0] last, putting p[0] in the low byte whatever the host byte order.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

void KeccakF1600(uint64_t st[25]) {
    // Lanes in locals (lane i = x + 5y); each round is theta, rho and pi together, chi and
    // iota, written out in full.
    uint64_t a0 = st[0];
    uint64_t a1 = st[1];
    uint64_t a2 = st[2];
    uint64_t a3 = st[3];
    uint64_t a4 = st[4];
    uint64_t a5 = st[5];
    uint64_t a6 = st[6];
    uint64_t a7 = st[7];
    uint64_t a8 = st[8];
    uint64_t a9 = st[9];
    uint64_t a10 = st[10];
    uint64_t a11 = st[11];
    uint64_t a12 = st[12];
    uint64_t a13 = st[13];
    uint64_t a14 = st[14];
    uint64_t a15 = st[15];
    uint64_t a16 = st[16];
    uint64_t a17 = st[17];
    uint64_t a18 = st[18];
    uint64_t a19 = st[19];
    uint64_t a20 = st[20];
    uint64_t a21 = st[21];
    uint64_t a22 = st[22];
    uint64_t a23 = st[23];
    uint64_t a24 = st[24];
    uint64_t b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b16, b17, b18, b19, b20, b21, b22,
        b23, b24;
    uint64_t c0, c1, c2, c3, c4, d0, d1, d2, d3, d4;
    for (int round = 0; round < 24; ++round) {
        // c holds the parity of each of the 5 columns, the lanes sharing the same x.
        c0 = a0 ^ a5 ^ a10 ^ a15 ^ a20;
        c1 = a1 ^ a6 ^ a11 ^ a16 ^ a21;
        c2 = a2 ^ a7 ^ a12 ^ a17 ^ a22;
        c3 = a3 ^ a8 ^ a13 ^ a18 ^ a23;
        c4 = a4 ^ a9 ^ a14 ^ a19 ^ a24;
        // d[x] combines columns x-1 and x+1 (the latter rotated by one) and is XORed into every
        // lane of column x.
        d0 = c4 ^ Rotl64(c1, 1);
        d1 = c0 ^ Rotl64(c2, 1);
        d2 = c1 ^ Rotl64(c3, 1);
        d3 = c2 ^ Rotl64(c4, 1);
        d4 = c3 ^ Rotl64(c0, 1);
        // Each lane, after theta, is rotated and stored at its new position: a1 at (x 1, y 0)
        // moves to b10 = (0, 2), while a0 stays unrotated in place.
        b0 = a0 ^ d0;
        b10 = Rotl64(a1 ^ d1, 1);
        b20 = Rotl64(a2 ^ d2, 62);
        b5 = Rotl64(a3 ^ d3, 28);
        b15 = Rotl64(a4 ^ d4, 27);
        b16 = Rotl64(a5 ^ d0, 36);
        b1 = Rotl64(a6 ^ d1, 44);
        b11 = Rotl64(a7 ^ d2, 6);
        b21 = Rotl64(a8 ^ d3, 55);
        b6 = Rotl64(a9 ^ d4, 20);
        b7 = Rotl64(a10 ^ d0, 3);
        b17 = Rotl64(a11 ^ d1, 10);
        b2 = Rotl64(a12 ^ d2, 43);
        b12 = Rotl64(a13 ^ d3, 25);
        b22 = Rotl64(a14 ^ d4, 39);
        b23 = Rotl64(a15 ^ d0, 41);
        b8 = Rotl64(a16 ^ d1, 45);
        b18 = Rotl64(a17 ^ d2, 15);
        b3 = Rotl64(a18 ^ d3, 21);
        b13 = Rotl64(a19 ^ d4, 8);
        b14 = Rotl64(a20 ^ d0, 18);
        b24 = Rotl64(a21 ^ d1, 2);
        b9 = Rotl64(a22 ^ d2, 61);
        b19 = Rotl64(a23 ^ d3, 56);
        b4 = Rotl64(a24 ^ d4, 14);
        // chi works on each row of 5 b lanes, with indices wrapping inside the row, so b3 uses b4
        // and b0.
        a0 = b0 ^ (~b1 & b2);
        a1 = b1 ^ (~b2 & b3);
        a2 = b2 ^ (~b3 & b4);
        a3 = b3 ^ (~b4 & b0);
        a4 = b4 ^ (~b0 & b1);
        a5 = b5 ^ (~b6 & b7);
        a6 = b6 ^ (~b7 & b8);
        a7 = b7 ^ (~b8 & b9);
        a8 = b8 ^ (~b9 & b5);
        a9 = b9 ^ (~b5 & b6);
        a10 = b10 ^ (~b11 & b12);
        a11 = b11 ^ (~b12 & b13);
        a12 = b12 ^ (~b13 & b14);
        a13 = b13 ^ (~b14 & b10);
        a14 = b14 ^ (~b10 & b11);
        a15 = b15 ^ (~b16 & b17);
        a16 = b16 ^ (~b17 & b18);
        a17 = b17 ^ (~b18 & b19);
        a18 = b18 ^ (~b19 & b15);
        a19 = b19 ^ (~b15 & b16);
        a20 = b20 ^ (~b21 & b22);
        a21 = b21 ^ (~b22 & b23);
        a22 = b22 ^ (~b23 & b24);
        a23 = b23 ^ (~b24 & b20);
        a24 = b24 ^ (~b20 & b21);
        a0 ^= kRoundConstants[round];
    }
    // The state is written back once, after all rounds.
    st[0] = a0;
    st[1] = a1;
    st[2] = a2;
    st[3] = a3;
    st[4] = a4;
    st[5] = a5;
    st[6] = a6;
    st[7] = a7;
    st[8] = a8;
    st[9] = a9;
    st[10] = a10;
    st[11] = a11;
    st[12] = a12;
    st[13] = a13;
    st[14] = a14;
    st[15] = a15;
    st[16] = a16;
    st[17] = a17;
    st[18] = a18;
    st[19] = a19;
    st[20] = a20;
    st[21] = a21;
    st[22] = a22;
    st[23] = a23;
    st[24] = a24;
}

// ---------------------------------------------------------------------------------------
// TSHA3

TSHA3::TSHA3(int32_t hashSize) : TBlockHash(hashSize, 200 - 2 * hashSize) {}

void TSHA3::Initialize() {
    // The lanes are zeroed before the base class reset.
    FState.fill(0);
    TBlockHash::Initialize();
}

void TSHA3::TransformBlock(const uint8_t* data, int32_t length, int32_t index) {
    // Only whole rate blocks arrive here, and the rate must be a multiple of 8 to map onto whole
    // lanes; a 32-byte digest gives 136 bytes, or 17 lanes.
    ZD_CHECK(length == GetBlockSize() && index >= 0 && length % 8 == 0);
    const uint8_t* p = data + index;
    const int lanes = length / 8;
    // Only the first rate/8 lanes take input; the remaining lanes of the 25 are never XORed with
    // data.
    for (int i = 0; i < lanes; ++i) FState[static_cast<size_t>(i)] ^= LoadLE64(p + 8 * i);
    KeccakF1600(FState.data());
}

void TSHA3::Finish() {
    const int32_t position = FBuffer.GetPosition();
    const int32_t blockLength = FBuffer.GetLength();
    uint8_t* block = FBuffer.Data();
    // Zeroes the unused part of the buffered block before padding.
    std::memset(block + position, 0, static_cast<size_t>(blockLength - position));
    FBuffer.SetPosition(0);
    // The mode byte goes right after the data, then 0x80 into the last byte. When position is
    // blockLength - 1 both land in one byte, for example 0x01 ^ 0x80 = 0x81 for Keccak.
    block[position] = GetHashMode();
    block[blockLength - 1] ^= 0x80;
    TransformBlock(block, blockLength, 0);
}

void TSHA3::GetResultInto(uint8_t* out) {
    const int32_t size = GetHashSize();
    // Byte i is byte i % 8 of lane i / 8, little-endian: i = 9 is bits 8..15 of lane 1.
    for (int32_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(FState[static_cast<size_t>(i / 8)] >> (8 * (i % 8)));
}

// The cast assumes other is a TSHA3; only the lanes are copied here.
void TSHA3::AssignChainingState(const TBlockHash& other) { FState = static_cast<const TSHA3&>(other).FState; }

// ---------------------------------------------------------------------------------------
// TKeccak_256

TKeccak_256::TKeccak_256() : TKeccak(32) {}

IHashPtr TKeccak_256::Clone() const {
    auto copy = std::make_shared<TKeccak_256>();
    // The new object starts from its constructor's state, so both the lanes and the framework part
    // are copied over.
    copy->FState = FState;
    copy->CopyFrameworkFrom(*this);
    return copy;
}
