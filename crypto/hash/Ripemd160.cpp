/*
 * Implements RIPEMD-160 on the TBlockHash framework. TMDBase holds the chaining words, sets the
 * first four initial values, pads with a little-endian bit length and serializes the result
 * little-endian. TRIPEMD160 adds the fifth word and the compression. For each 64-byte block,
 * TransformBlock runs two independent five-round lines over the same sixteen message words and
 * folds both into FState. Initialize must run before the first block, since construction only
 * zero-fills FState.
 */
#include "crypto/hash/Ripemd160.h"

#include "platform/Bytes.h"

#include <cstring>

namespace {

// Shift amounts come from SL, SR and the fixed 10, all between 5 and 15, so neither shift reaches
// 32.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Message word order and rotation amounts of the left and right lines.
constexpr uint8_t RL[80] = {0,  1, 2,  3, 4,  5,  6, 7,  8, 9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,
                            10, 6, 15, 3, 12, 0,  9, 5,  2, 14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,
                            2,  7, 0,  6, 13, 11, 5, 12, 1, 9,  11, 10, 0,  8,  12, 4,  13, 3,  7,  15,
                            14, 5, 6,  2, 4,  0,  5, 9,  7, 12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
constexpr uint8_t RR[80] = {5,  14, 7,  0,  9,  2,  11, 4,  13, 6, 15, 8, 1,  10, 3,  12, 6, 11, 3, 7,
                            0,  13, 5,  10, 14, 15, 8,  12, 4,  9, 1,  2, 15, 5,  1,  3,  7, 14, 6, 9,
                            11, 8,  12, 2,  10, 0,  4,  13, 8,  6, 4,  1, 3,  11, 15, 0,  5, 12, 2, 13,
                            9,  7,  10, 14, 12, 15, 10, 4,  1,  5, 8,  7, 6,  2,  13, 14, 0, 3,  9, 11};
constexpr uint8_t SL[80] = {11, 14, 15, 12, 5, 8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13,
                            11, 9,  7,  15, 7, 12, 15, 9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15,
                            14, 8,  13, 6,  5, 12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,
                            8,  6,  5,  12, 9, 15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr uint8_t SR[80] = {8,  9,  9,  11, 13, 15, 15, 5, 7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,
                            12, 8,  9,  11, 7,  7,  12, 7, 6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14,
                            12, 13, 5,  14, 13, 13, 7,  5, 15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,
                            12, 5,  15, 8,  8,  5,  12, 9, 12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
// Round constants: KL[i] and KR[i] serve round i of the left and right lines.
constexpr uint32_t KL[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr uint32_t KR[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

// Bitwise selection functions; the left line applies them F1 to F5, the right line F5 to F1.
inline uint32_t F1(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t F2(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t F3(uint32_t x, uint32_t y, uint32_t z) { return (x | ~y) ^ z; }
inline uint32_t F4(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t F5(uint32_t x, uint32_t y, uint32_t z) { return x ^ (y | ~z); }

// Sixteen steps of one round of one line: f is the round function, k its constant.
template <uint32_t (*F)(uint32_t, uint32_t, uint32_t)>
inline void Round16(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, const uint32_t* X,
                    const uint8_t* r, const uint8_t* s, uint32_t k) {
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) {
        uint32_t t = Rotl(a + F(b, c, d) + X[r[j]] + k, s[j]) + e;
        // The five registers shift one place per step, and c is rotated by 10 on its way into d.
        // After 16 steps the caller's variables hold the new values.
        a = e;
        e = d;
        d = Rotl(c, 10);
        c = b;
        b = t;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TMDBase

TMDBase::TMDBase(int32_t stateLength, int32_t hashSize)
    : TBlockHash(hashSize, 64), FState(static_cast<size_t>(stateLength), 0) {}

// Sets only the first four words; TRIPEMD160 sets the fifth before calling here, and
// TBlockHash::Initialize runs last.
void TMDBase::Initialize() {
    FState[0] = 0x67452301;
    FState[1] = 0xEFCDAB89;
    FState[2] = 0x98BADCFE;
    FState[3] = 0x10325476;
    TBlockHash::Initialize();
}

void TMDBase::Finish() {
    // The length is read before the padding is fed in.
    const uint64_t bits = FProcessedBytesCount * 8u;
    const int32_t position = FBuffer.GetPosition();
    // Pads so that position plus padLength is 56 modulo 64, leaving 8 bytes for the length:
    // position 10 gives 46 (one block), 60 gives 60 and 56 gives 64 (two blocks each).
    const int32_t padLength = position < 56 ? 56 - position : 120 - position;
    uint8_t pad[128] = {0};
    pad[0] = 0x80;
    // The bit count is stored little-endian right after the zero run.
    for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (8 * i));
    TransformRaw(pad, static_cast<size_t>(padLength + 8));
}

// out must hold 4 bytes per FState word, lowest byte first; that is 20 bytes for RIPEMD-160.
void TMDBase::GetResultInto(uint8_t* out) {
    for (size_t i = 0; i < FState.size(); ++i) {
        out[4 * i + 0] = static_cast<uint8_t>(FState[i]);
        out[4 * i + 1] = static_cast<uint8_t>(FState[i] >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(FState[i] >> 16);
        out[4 * i + 3] = static_cast<uint8_t>(FState[i] >> 24);
    }
}

void TMDBase::AssignChainingState(const TBlockHash& other) {
    // other must be a TMDBase; the cast is unchecked, and only the sizes are compared.
    const auto& src = static_cast<const TMDBase&>(other).FState;
    ZD_CHECK(src.size() == FState.size());
    std::memcpy(FState.data(), src.data(), FState.size() * sizeof(uint32_t));
}

// ---------------------------------------------------------------------------------------
// TRIPEMD160

TRIPEMD160::TRIPEMD160() : TMDBase(5, 20) {}

void TRIPEMD160::Initialize() {
    FState[4] = 0xC3D2E1F0;
    TMDBase::Initialize();
}

void TRIPEMD160::TransformBlock(const uint8_t* data, int32_t length, int32_t index) {
    // Only whole 64-byte blocks are accepted; index is the block's offset in data.
    ZD_CHECK(length == 64 && index >= 0);
    const uint8_t* p = data + index;
    uint32_t X[16];
    for (int i = 0; i < 16; ++i) X[i] = LoadLE32(p + 4 * i);

    uint32_t al = FState[0], bl = FState[1], cl = FState[2], dl = FState[3], el = FState[4];
    // Both lines start from the same chaining words.
    uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;

    Round16<F1>(al, bl, cl, dl, el, X, RL + 0, SL + 0, KL[0]);
    Round16<F2>(al, bl, cl, dl, el, X, RL + 16, SL + 16, KL[1]);
    Round16<F3>(al, bl, cl, dl, el, X, RL + 32, SL + 32, KL[2]);
    Round16<F4>(al, bl, cl, dl, el, X, RL + 48, SL + 48, KL[3]);
    Round16<F5>(al, bl, cl, dl, el, X, RL + 64, SL + 64, KL[4]);

    Round16<F5>(ar, br, cr, dr, er, X, RR + 0, SR + 0, KR[0]);
    Round16<F4>(ar, br, cr, dr, er, X, RR + 16, SR + 16, KR[1]);
    Round16<F3>(ar, br, cr, dr, er, X, RR + 32, SR + 32, KR[2]);
    Round16<F2>(ar, br, cr, dr, er, X, RR + 48, SR + 48, KR[3]);
    Round16<F1>(ar, br, cr, dr, er, X, RR + 64, SR + 64, KR[4]);

    // The new word 0 is held in t and stored last, because FState[4] still needs the old word 0.
    // The other writes go in index order, so each reads a slot that has not been overwritten yet.
    const uint32_t t = FState[1] + cl + dr;
    FState[1] = FState[2] + dl + er;
    FState[2] = FState[3] + el + ar;
    FState[3] = FState[4] + al + br;
    FState[4] = FState[0] + bl + cr;
    FState[0] = t;

    // The copy of the block held message words: wipe it.
    SecureZero(X, sizeof X);
}

IHashPtr TRIPEMD160::Clone() const {
    auto copy = std::make_shared<TRIPEMD160>();
    // Copies the chaining words; CopyFrameworkFrom copies the TBlockHash part from this hash.
    copy->FState = FState;
    copy->CopyFrameworkFrom(*this);
    return copy;
}
