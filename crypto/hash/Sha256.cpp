/*
 * Implements SHA-256 on the TBlockHash framework with two compression engines: a portable one and,
 * on x86 CPUs reporting the SHA extensions, an intrinsic one. A process-wide atomic setting,
 * defaulting to SHA-NI when detected, picks the engine on every Sha256Compress call. Both engines
 * read and write the same eight-word state in a..h order, so either can continue what the other
 * began. TSHA2_256 feeds blocks through this dispatcher and pads with a big-endian bit length; the
 * one-shot Sha256 helpers wrap a temporary TSHA2_256.
 */
#include "crypto/hash/Sha256.h"

#include <atomic>
#include <cstring>

#include "platform/Bytes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Set only on x86 builds; it gates the CPUID probe and the SHA-NI code, so other targets compile
// just the portable engine.
#define ZD_SHA256_X86 1
#endif

namespace {

// One constant per round. 16-byte alignment is needed because the SHA-NI path reads them four at a
// time with the aligned _mm_load_si128.
alignas(16) const uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Starting chaining words, copied in by TSHA2_256::Initialize.
const uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The macros below only pass amounts from 2 to 25, so neither shift is 0 or 32.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// SHA-256 reads message words and writes digest words most significant byte first.
inline uint32_t LoadBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void StoreBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// These macros expand x more than once, so arguments must have no side effects.
#define ZD_S0(x) (Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22))
#define ZD_S1(x) (Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25))
#define ZD_s0(x) (Rotr(x, 7) ^ Rotr(x, 18) ^ ((x) >> 3))
#define ZD_s1(x) (Rotr(x, 17) ^ Rotr(x, 19) ^ ((x) >> 10))
// CH picks y where x has a 1 bit and z where it has a 0, with one fewer operation than
// (x&y)|(~x&z). MAJ gives the majority bit of x, y and z.
#define ZD_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZD_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))

// One round; w is the schedule word of round i.
#define ZD_ROUND(a, b, c, d, e, f, g, h, i, w)                       \
    do {                                                             \
        uint32_t t1 = h + ZD_S1(e) + ZD_CH(e, f, g) + K256[i] + (w); \
        uint32_t t2 = ZD_S0(a) + ZD_MAJ(a, b, c);                    \
        d += t1;                                                     \
        h = t1 + t2;                                                 \
    } while (0)

// Schedule word of round i >= 16 in the rolling 16-word window.
#define ZD_W(i) (W[(i)&15] += ZD_s1(W[((i)-2) & 15]) + W[((i)-7) & 15] + ZD_s0(W[((i)-15) & 15]))

// Only d and h change in a round. Instead of moving the eight values, each call passes them
// shifted one place, so after eight rounds the names line up again. ZD_W overwrites slot i&15,
// which held word i-16 and is no longer needed: for i 16, W[0] += s1(W[14]) + W[9] + s0(W[1]).
#define ZD_EIGHT_ROUNDS(i, WORD)                              \
    ZD_ROUND(a, b, c, d, e, f, g, h, (i) + 0, WORD((i) + 0)); \
    ZD_ROUND(h, a, b, c, d, e, f, g, (i) + 1, WORD((i) + 1)); \
    ZD_ROUND(g, h, a, b, c, d, e, f, (i) + 2, WORD((i) + 2)); \
    ZD_ROUND(f, g, h, a, b, c, d, e, (i) + 3, WORD((i) + 3)); \
    ZD_ROUND(e, f, g, h, a, b, c, d, (i) + 4, WORD((i) + 4)); \
    ZD_ROUND(d, e, f, g, h, a, b, c, (i) + 5, WORD((i) + 5)); \
    ZD_ROUND(c, d, e, f, g, h, a, b, (i) + 6, WORD((i) + 6)); \
    ZD_ROUND(b, c, d, e, f, g, h, a, (i) + 7, WORD((i) + 7))

#define ZD_WLOAD(i) W[(i)]

#ifdef ZD_SHA256_X86
bool DetectShaNi() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 1 gives the SSSE3 and SSE4.1 flags in ECX.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    // Leaf 7 is queried only when the CPU reports it; bit 29 of its EBX is the SHA extensions
    // flag.
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    const bool sha = (b & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

// The target attribute allows these intrinsics in this one function without requiring them
// elsewhere. The function must only run when DetectShaNi returned true. count is the number of
// 64-byte blocks at data.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressShaNiImpl(uint32_t state[8], const uint8_t* data,
                                                                   size_t count) {
    // Shuffle control that makes each 32-bit lane big-endian, matching LoadBE32.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // Load the state as ABEF / CDGH, the layout the SHA instructions use.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));     // DCBA
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));  // HGFE
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                             // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                       // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                               // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                    // CDGH

    while (count-- > 0) {
        // Kept so it can be added back after the 64 rounds, as the portable engine does with
        // state[].
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 0)), byteSwap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), byteSwap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), byteSwap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), byteSwap);

// Runs rounds 4g to 4g+3. Each rnds2 call does two rounds from the low two words of wk, and
// shuffle 0x0E moves the upper two down for the second call; state0 and state1 swap roles between
// the two calls.
#define ZD_SHANI_ROUNDS4(msg, g)                                                                           \
    do {                                                                                                   \
        __m128i wk = _mm_add_epi32(msg, _mm_load_si128(reinterpret_cast<const __m128i*>(&K256[4 * (g)]))); \
        state1 = _mm_sha256rnds2_epu32(state1, state0, wk);                                                \
        wk = _mm_shuffle_epi32(wk, 0x0E);                                                                  \
        state0 = _mm_sha256rnds2_epu32(state0, state1, wk);                                                \
    } while (0)
        // Next message group from the four before it: msgA (g-4), msgB (g-3), msgC (g-2), msgD (g-1).
#define ZD_SHANI_SCHEDULE(msgA, msgB, msgC, msgD) \
    msgA = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(msgA, msgB), _mm_alignr_epi8(msgD, msgC, 4)), msgD)

        ZD_SHANI_ROUNDS4(m0, 0);
        ZD_SHANI_ROUNDS4(m1, 1);
        ZD_SHANI_ROUNDS4(m2, 2);
        ZD_SHANI_ROUNDS4(m3, 3);
        // Groups 4 to 15 are each computed into the register of the group four earlier, which is
        // no longer needed. The argument order rotates so that m0 holds groups 0, 4, 8 and 12.
        ZD_SHANI_SCHEDULE(m0, m1, m2, m3);
        ZD_SHANI_ROUNDS4(m0, 4);
        ZD_SHANI_SCHEDULE(m1, m2, m3, m0);
        ZD_SHANI_ROUNDS4(m1, 5);
        ZD_SHANI_SCHEDULE(m2, m3, m0, m1);
        ZD_SHANI_ROUNDS4(m2, 6);
        ZD_SHANI_SCHEDULE(m3, m0, m1, m2);
        ZD_SHANI_ROUNDS4(m3, 7);
        ZD_SHANI_SCHEDULE(m0, m1, m2, m3);
        ZD_SHANI_ROUNDS4(m0, 8);
        ZD_SHANI_SCHEDULE(m1, m2, m3, m0);
        ZD_SHANI_ROUNDS4(m1, 9);
        ZD_SHANI_SCHEDULE(m2, m3, m0, m1);
        ZD_SHANI_ROUNDS4(m2, 10);
        ZD_SHANI_SCHEDULE(m3, m0, m1, m2);
        ZD_SHANI_ROUNDS4(m3, 11);
        ZD_SHANI_SCHEDULE(m0, m1, m2, m3);
        ZD_SHANI_ROUNDS4(m0, 12);
        ZD_SHANI_SCHEDULE(m1, m2, m3, m0);
        ZD_SHANI_ROUNDS4(m1, 13);
        ZD_SHANI_SCHEDULE(m2, m3, m0, m1);
        ZD_SHANI_ROUNDS4(m2, 14);
        ZD_SHANI_SCHEDULE(m3, m0, m1, m2);
        ZD_SHANI_ROUNDS4(m3, 15);
#undef ZD_SHANI_ROUNDS4
#undef ZD_SHANI_SCHEDULE

        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
        data += 64;
    }

    // Reverses the load shuffles, so state[] is back in a..h order for the portable engine.
    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}
#endif

bool ShaNiAvailableNow() {
#ifdef ZD_SHA256_X86
    static const bool available = DetectShaNi();
    return available;
#else
    return false;
#endif
}

std::atomic<int>& EngineSetting() {
    // Chosen on first use. Relaxed loads and stores are used because no other data is published
    // through this value.
    static std::atomic<int> engine{ShaNiAvailableNow() ? static_cast<int>(TSha256Engine::ShaNi)
                                                       : static_cast<int>(TSha256Engine::Portable)};
    return engine;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Compression functions

void Sha256CompressPortable(uint32_t state[8], const uint8_t* data, size_t count) {
    uint32_t W[16];
    // A count of 0 leaves state untouched; data must hold 64 bytes per block.
    while (count-- > 0) {
        for (int i = 0; i < 16; ++i) W[i] = LoadBE32(data + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        ZD_EIGHT_ROUNDS(0, ZD_WLOAD);
        ZD_EIGHT_ROUNDS(8, ZD_WLOAD);
        // Rounds 16 to 63 extend the schedule in place with ZD_W.
        ZD_EIGHT_ROUNDS(16, ZD_W);
        ZD_EIGHT_ROUNDS(24, ZD_W);
        ZD_EIGHT_ROUNDS(32, ZD_W);
        ZD_EIGHT_ROUNDS(40, ZD_W);
        ZD_EIGHT_ROUNDS(48, ZD_W);
        ZD_EIGHT_ROUNDS(56, ZD_W);
        // Feed-forward: the block's result is added to the chaining words it started from.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
        data += 64;
    }
    // The schedule held message words: wipe it.
    SecureZero(W, sizeof W);
}

void Sha256CompressShaNi(uint32_t state[8], const uint8_t* data, size_t count) {
    // Callers must check Sha256ShaNiAvailable() first. On non-x86 builds that is false, so this
    // check cannot pass.
    ZD_CHECK(ShaNiAvailableNow());
#ifdef ZD_SHA256_X86
    CompressShaNiImpl(state, data, count);
#else
    (void)state;
    (void)data;
    (void)count;
#endif
}

bool Sha256ShaNiAvailable() { return ShaNiAvailableNow(); }

TSha256Engine Sha256ActiveEngine() {
    return static_cast<TSha256Engine>(EngineSetting().load(std::memory_order_relaxed));
}

void Sha256SelectEngine(TSha256Engine engine) {
    // Portable can always be selected, but ShaNi only where it was detected. The setting is
    // process-wide and applies from the next compression of every hash.
    if (engine == TSha256Engine::ShaNi) ZD_CHECK(ShaNiAvailableNow());
    EngineSetting().store(static_cast<int>(engine), std::memory_order_relaxed);
}

void Sha256Compress(uint32_t state[8], const uint8_t* data, size_t count) {
#ifdef ZD_SHA256_X86
    if (EngineSetting().load(std::memory_order_relaxed) == static_cast<int>(TSha256Engine::ShaNi)) {
        CompressShaNiImpl(state, data, count);
        return;
    }
#endif
    // Always reached on non-x86 builds, and on x86 when Portable is selected.
    Sha256CompressPortable(state, data, count);
}

// ---------------------------------------------------------------------------------------
// TSHA2_256Base / TSHA2_256

TSHA2_256Base::TSHA2_256Base(int32_t hashSize) : TBlockHash(hashSize, 64) {}

void TSHA2_256Base::TransformBlock(const uint8_t* data, int32_t length, int32_t index) {
    // Only whole 64-byte blocks are accepted; index is the block's offset in data.
    ZD_CHECK(length == 64 && index >= 0);
    Sha256Compress(FState.data(), data + index, 1);
}

// Hands many consecutive blocks to one compression call, so the SHA-NI engine keeps its state in
// registers across them.
void TSHA2_256Base::TransformBlocks(const uint8_t* data, size_t count) { Sha256Compress(FState.data(), data, count); }

void TSHA2_256Base::Finish() {
    const uint64_t bits = FProcessedBytesCount * 8u;
    const int32_t position = FBuffer.GetPosition();
    // Uses the same padding arithmetic as TMDBase::Finish, but stores the bit count big-endian.
    // For "abc", position 3 gives padLength 53, and 0x18 lands in pad[60]; 3+53+8 bytes fill
    // exactly one block.
    const int32_t padLength = position < 56 ? 56 - position : 120 - position;
    uint8_t pad[128] = {0};
    pad[0] = 0x80;
    for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    TransformRaw(pad, static_cast<size_t>(padLength + 8));
}

void TSHA2_256Base::AssignChainingState(const TBlockHash& other) {
    // other must be a TSHA2_256Base; the cast is unchecked.
    FState = static_cast<const TSHA2_256Base&>(other).FState;
}

TSHA2_256::TSHA2_256() : TSHA2_256Base(32) {}

void TSHA2_256::Initialize() {
    std::memcpy(FState.data(), kInitialState, sizeof kInitialState);
    TBlockHash::Initialize();
}

void TSHA2_256::GetResultInto(uint8_t* out) {
    for (int i = 0; i < 8; ++i) StoreBE32(out + 4 * i, FState[i]);
}

IHashPtr TSHA2_256::Clone() const {
    auto copy = std::make_shared<TSHA2_256>();
    copy->FState = FState;
    copy->CopyFrameworkFrom(*this);
    return copy;
}

// ---------------------------------------------------------------------------------------
// One-shot helpers

void Sha256(const uint8_t* data, size_t length, uint8_t digest[32]) {
    TSHA2_256 hash;
    // Initialize loads kInitialState into FState before any data is fed.
    hash.Initialize();
    hash.TransformRaw(data, length);
    hash.TransformFinalInto(digest);
}

TBytes Sha256(const uint8_t* data, size_t length) {
    TBytes out(32);
    Sha256(data, length, out.data());
    return out;
}

TBytes Sha256(const TBytes& data) { return Sha256(data.data(), data.size()); }
