/*
 * Implements the AES block cipher on little-endian column words. The S-box, its inverse and one
 * round table per direction are built at compile time from GF(2^8) arithmetic. Init expands the
 * key into per-round words, with InvMixColumns applied to them for decryption, and picks the table
 * for the last-round substitution. ProcessBlock loads four words into FC0..FC3, runs EncryptBlock
 * or DecryptBlock on them and stores them back. Init must be called before ProcessBlock, and the
 * round keys and state words are zeroed on rekeying and on destruction.
 */
#include "crypto/hash/AesEngine.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "crypto/hash/CryptoExceptions.h"

namespace {

// Multiplication by x (that is, 2) in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t XTime(uint8_t a) { return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00)); }

// Shift-and-add multiplication: for each set bit of b, from the lowest up, the current a is xored
// in, and a is doubled at every step. Example: GfMul(0x57, 0x13) xors 0x57, 0xAE and 0x07 (0x57
// times 16), giving 0xFE.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

// The S-box of FIPS 197 section 5.1.1: multiplicative inverse followed by the affine map.
// The inverses come from the powers of the generator 3 (x^-1 = 3^(255 - log3 x)): a few
// hundred steps, well inside every compiler's limit on compile-time evaluation.
constexpr std::array<uint8_t, 256> MakeS() {
    std::array<uint8_t, 256> power{};
    std::array<uint8_t, 256> log{};
    uint8_t p = 1;
    // Fills power[i] = 3^i and its inverse table log for the nonzero bytes; 3 generates all 255 of
    // them, so each nonzero x gets exactly one log entry.
    for (int i = 0; i < 255; ++i) {
        power[static_cast<size_t>(i)] = p;
        log[p] = static_cast<uint8_t>(i);
        p = static_cast<uint8_t>(p ^ XTime(p));  // times 3
    }
    std::array<uint8_t, 256> s{};
    for (int x = 0; x < 256; ++x) {
        uint8_t inv = 0;
        // For x = 3^k the inverse is 3^(255-k). The % 255 maps k = 0 (x = 1) back to index 0, so 1
        // is its own inverse. Zero has no inverse and stays 0.
        if (x != 0) inv = power[static_cast<size_t>((255 - log[static_cast<size_t>(x)]) % 255)];
        uint8_t b = inv;
        // The affine map: b xor its left rotations by 1 to 4 bits, xor 0x63. For x = 0 this yields
        // 0x63, as the check below expects.
        uint8_t r = static_cast<uint8_t>(b ^ ((b << 1) | (b >> 7)) ^ ((b << 2) | (b >> 6)) ^ ((b << 3) | (b >> 5)) ^
                                         ((b << 4) | (b >> 4)) ^ 0x63);
        s[static_cast<size_t>(x)] = r;
    }
    return s;
}

// S is a bijection, so each slot of si is written exactly once.
constexpr std::array<uint8_t, 256> MakeSi(const std::array<uint8_t, 256>& s) {
    std::array<uint8_t, 256> si{};
    for (int x = 0; x < 256; ++x) si[s[static_cast<size_t>(x)]] = static_cast<uint8_t>(x);
    return si;
}

constexpr std::array<uint8_t, 256> S = MakeS();
constexpr std::array<uint8_t, 256> Si = MakeSi(S);

// Round constants x^(i) in GF(2^8), in the low byte of a little-endian word.
constexpr std::array<uint32_t, 10> Rcon = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

// T0[x]: SubBytes then MixColumns for a byte in row 0; the column's rows are the bytes of
// the little-endian word: (2s, s, s, 3s).
constexpr std::array<uint32_t, 256> MakeT0() {
    std::array<uint32_t, 256> t{};
    for (size_t x = 0; x < 256; ++x) {
        uint32_t s = S[x];
        t[x] = uint32_t(GfMul(S[x], 2)) | (s << 8) | (s << 16) | (uint32_t(GfMul(S[x], 3)) << 24);
    }
    return t;
}

// Tinv0[x]: InvSubBytes then InvMixColumns for a byte in row 0: (14si, 9si, 13si, 11si).
constexpr std::array<uint32_t, 256> MakeTinv0() {
    std::array<uint32_t, 256> t{};
    for (size_t x = 0; x < 256; ++x) {
        uint8_t si = Si[x];
        t[x] = uint32_t(GfMul(si, 14)) | (uint32_t(GfMul(si, 9)) << 8) | (uint32_t(GfMul(si, 13)) << 16) |
               (uint32_t(GfMul(si, 11)) << 24);
    }
    return t;
}

constexpr std::array<uint32_t, 256> T0 = MakeT0();
constexpr std::array<uint32_t, 256> Tinv0 = MakeTinv0();

// Sanity of the generated tables against FIPS 197 figure 7 and 14.
static_assert(S[0x00] == 0x63 && S[0x53] == 0xED && S[0xFF] == 0x16);
static_assert(Si[0x00] == 0x52 && Si[0xFF] == 0x7D);

// Rotate right: the word's row bytes move down by shift / 8 positions.
inline uint32_t Shift(uint32_t r, int shift) { return (r >> shift) | (r << (32 - shift)); }

// Byte-lane masks: m1 picks each byte's top bit, m2 its other seven bits, and m3 is the reduction
// constant; m4 and m5 split each byte at bit 6 for multiplying by 4.
constexpr uint32_t m1 = 0x80808080u, m2 = 0x7F7F7F7Fu, m3 = 0x0000001Bu;
constexpr uint32_t m4 = 0xC0C0C0C0u, m5 = 0x3F3F3F3Fu;

// Each byte of the word multiplied by 2 in GF(2^8).
inline uint32_t FFmulX(uint32_t x) { return ((x & m2) << 1) ^ (((x & m1) >> 7) * m3); }

// Each byte of the word multiplied by 4 in GF(2^8).
inline uint32_t FFmulX2(uint32_t x) {
    // Bits 0 to 5 of each byte move up two places without leaving their byte.
    uint32_t t0 = (x & m5) << 2;
    uint32_t t1 = x & m4;
    // t1 holds each byte's top two bits. For one byte, a top bit alone gives t1 = 0xC0 and 0x30 ^
    // 0x06 = 0x36, and bit 6 alone gives t1 = 0x60 and 0x18 ^ 0x03 = 0x1B. These are the reduced
    // overflow terms, and the shifts by 2 and 5 keep them inside their own byte.
    t1 ^= t1 >> 1;
    return t0 ^ (t1 >> 2) ^ (t1 >> 5);
}

// InvMixColumns of one column word (rows in the little-endian bytes).
inline uint32_t Inv_Mcol(uint32_t x) {
    // Builds each byte times 2, 4 and 8, then 9 = 8+1, 11 = 8+2+1, 13 = 8+4+1 and 14 = 8+4+2 by
    // xor.
    uint32_t x2 = FFmulX(x);
    uint32_t x4 = FFmulX2(x);
    uint32_t x8 = FFmulX(x4);
    uint32_t x9 = x8 ^ x;
    uint32_t xb = x8 ^ x2 ^ x;
    uint32_t xd = x8 ^ x4 ^ x;
    uint32_t xe = x8 ^ x4 ^ x2;
    // Row i of the result is 14·a_i xor 11·a_(i+1) xor 13·a_(i+2) xor 9·a_(i+3). Rotating xb right
    // by 8 moves the product of a_(i+1) down into row i, and rotating by 16 and by 24 does the
    // same for the next rows.
    return xe ^ Shift(xb, 8) ^ Shift(xd, 16) ^ Shift(x9, 24);
}

// Applies the S-box to each of the four bytes on its own; used only by key expansion.
inline uint32_t SubWord(uint32_t x) {
    return uint32_t(S[x & 255]) | (uint32_t(S[(x >> 8) & 255]) << 8) | (uint32_t(S[(x >> 16) & 255]) << 16) |
           (uint32_t(S[(x >> 24) & 255]) << 24);
}

inline uint32_t ReadBytesAsUInt32LE(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void WriteUInt32AsBytesLE(uint32_t v, uint8_t* p) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Demangles the dynamic type name for the error message. __cxa_demangle allocates with malloc,
// hence the free, and if demangling fails the mangled name is used.
std::string ClassNameOf(const ICipherParameters* p) {
    if (!p) return "nil";
    const char* mangled = typeid(*p).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return name;
}

}  // namespace

TAesEngine::TAesEngine() = default;

// Round keys and the last block's state words are overwritten before the object's memory is
// released.
TAesEngine::~TAesEngine() {
    WipeWorkingKey();
    SecureZero(&FC0, sizeof FC0);
    SecureZero(&FC1, sizeof FC1);
    SecureZero(&FC2, sizeof FC2);
    SecureZero(&FC3, sizeof FC3);
}

std::string TAesEngine::GetAlgorithmName() const { return "AES"; }
bool TAesEngine::GetIsPartialBlockOkay() const { return false; }
int32_t TAesEngine::GetBlockSize() const { return 16; }
void TAesEngine::Reset() {}

// The words are zeroed first because clear alone does not overwrite the storage they occupied.
void TAesEngine::WipeWorkingKey() {
    if (!FWorkingKey.empty()) SecureZero(FWorkingKey.data(), FWorkingKey.size() * sizeof(TRoundKey));
    FWorkingKey.clear();
}

void TAesEngine::Init(bool forEncryption, const ICipherParametersPtr& parameters) {
    auto keyParameter = std::dynamic_pointer_cast<IKeyParameter>(parameters);
    if (!keyParameter)
        throw EArgumentCryptoException("Invalid Parameter Passed to AES Init - \"" + ClassNameOf(parameters.get()) +
                                       "\"");
    // GetKey's result is held in a local copy, which GenerateWorkingKey zeroes both on success and
    // when it rejects the length.
    TBytes key = keyParameter->GetKey();
    GenerateWorkingKey(forEncryption, key);
    FforEncryption = forEncryption;
    // Copies the S-box when encrypting or the inverse S-box when decrypting; the final step of
    // each direction reads Fstate.
    Fstate = forEncryption ? S : Si;
}

void TAesEngine::GenerateWorkingKey(bool forEncryption, TBytes& key) {
    const size_t keyLen = key.size();
    if (keyLen != 16 && keyLen != 24 && keyLen != 32) {
        ZeroBytes(key);
        throw EArgumentCryptoException("Key Length not 128/192/256 bits.");
    }
    // KC is the key length in 32-bit words, rounds = KC + 6, and the schedule has 4 × (rounds + 1)
    // words. Example: a 16-byte key gives KC 4, 10 rounds and 44 words; a 32-byte key gives KC 8,
    // 14 rounds and 60 words.
    const int KC = static_cast<int>(keyLen / 4);
    const int rounds = KC + 6;
    const int total = 4 * (rounds + 1);

    // FIPS 197 section 5.2 key expansion on little-endian words.
    std::vector<uint32_t> w(static_cast<size_t>(total));
    for (int i = 0; i < KC; ++i) w[size_t(i)] = ReadBytesAsUInt32LE(key.data() + 4 * i);
    for (int i = KC; i < total; ++i) {
        uint32_t temp = w[size_t(i - 1)];
        // Shift by 8 rotates the little-endian word so byte 1 becomes byte 0 (RotWord). The Rcon
        // index i / KC - 1 runs 0..9 for KC 4 (i = 4..40), 0..7 for KC 6 and 0..6 for KC 8.
        if (i % KC == 0) temp = SubWord(Shift(temp, 8)) ^ Rcon[size_t(i / KC - 1)];
        else if (KC > 6 && i % KC == 4) temp = SubWord(temp);
        w[size_t(i)] = w[size_t(i - KC)] ^ temp;
    }

    // The old round keys are wiped before resize can move or release their storage.
    WipeWorkingKey();
    FWorkingKey.resize(static_cast<size_t>(rounds + 1));
    for (int r = 0; r <= rounds; ++r)
        for (int c = 0; c < 4; ++c) FWorkingKey[size_t(r)][size_t(c)] = w[size_t(4 * r + c)];

    // The equivalent inverse cipher applies InvMixColumns to the inner round keys.
    if (!forEncryption)
        for (int r = 1; r < rounds; ++r)
            for (auto& word : FWorkingKey[size_t(r)]) word = Inv_Mcol(word);

    FROUNDS = rounds;
    // The temporary schedule is zeroed once it has been copied into the round keys.
    SecureZero(w.data(), w.size() * sizeof(uint32_t));
    ZeroBytes(key);
}

int32_t TAesEngine::ProcessBlock(const TBytes& input, int32_t inOff, TBytes& output, int32_t outOff) {
    if (FWorkingKey.empty()) throw EInvalidOperationCryptoException("AES Engine not Initialised");
    // Bounds are compared in 64 bits, so offset + 16 cannot overflow int32.
    if (inOff < 0 || static_cast<int64_t>(inOff) + 16 > static_cast<int64_t>(input.size()))
        throw EDataLengthCryptoException("Input Buffer too Short");
    if (outOff < 0 || static_cast<int64_t>(outOff) + 16 > static_cast<int64_t>(output.size()))
        throw EOutputLengthCryptoException("Output Buffer too Short");

    const uint8_t* in = input.data() + inOff;
    // All 16 input bytes are loaded before any output is written, which lets input and output be
    // the same array at the same offset.
    FC0 = ReadBytesAsUInt32LE(in);
    FC1 = ReadBytesAsUInt32LE(in + 4);
    FC2 = ReadBytesAsUInt32LE(in + 8);
    FC3 = ReadBytesAsUInt32LE(in + 12);

    if (FforEncryption) EncryptBlock();
    else DecryptBlock();

    uint8_t* out = output.data() + outOff;
    WriteUInt32AsBytesLE(FC0, out);
    WriteUInt32AsBytesLE(FC1, out + 4);
    WriteUInt32AsBytesLE(FC2, out + 8);
    WriteUInt32AsBytesLE(FC3, out + 12);
    return 16;
}

void TAesEngine::EncryptBlock() {
    const auto& KW = FWorkingKey;
    // AddRoundKey with round key 0, then FROUNDS - 1 full rounds in the loop; the final round,
    // which has no MixColumns, follows the loop.
    uint32_t t0 = FC0 ^ KW[0][0], t1 = FC1 ^ KW[0][1], t2 = FC2 ^ KW[0][2], t3 = FC3 ^ KW[0][3];
    uint32_t r0, r1, r2, r3;
    for (int r = 1; r < FROUNDS; ++r) {
        const auto& k = KW[size_t(r)];
        // Column c takes row 0 from t_c, row 1 from t_(c+1), row 2 from t_(c+2) and row 3 from
        // t_(c+3), which is ShiftRows. Each byte's T0 entry is rotated left by 8 bits per row
        // (Shift by 24, 16, 8), so the (2,1,1,3) pattern lines up with its row: a row-1 byte
        // contributes (3s, 2s, s, s).
        r0 = T0[t0 & 255] ^ Shift(T0[(t1 >> 8) & 255], 24) ^ Shift(T0[(t2 >> 16) & 255], 16) ^
             Shift(T0[(t3 >> 24) & 255], 8) ^ k[0];
        r1 = T0[t1 & 255] ^ Shift(T0[(t2 >> 8) & 255], 24) ^ Shift(T0[(t3 >> 16) & 255], 16) ^
             Shift(T0[(t0 >> 24) & 255], 8) ^ k[1];
        r2 = T0[t2 & 255] ^ Shift(T0[(t3 >> 8) & 255], 24) ^ Shift(T0[(t0 >> 16) & 255], 16) ^
             Shift(T0[(t1 >> 24) & 255], 8) ^ k[2];
        r3 = T0[t3 & 255] ^ Shift(T0[(t0 >> 8) & 255], 24) ^ Shift(T0[(t1 >> 16) & 255], 16) ^
             Shift(T0[(t2 >> 24) & 255], 8) ^ k[3];
        t0 = r0;
        t1 = r1;
        t2 = r2;
        t3 = r3;
    }
    const auto& k = KW[size_t(FROUNDS)];
    const auto& s = Fstate;
    // Last round: the same ShiftRows byte selection, but the bytes go through Fstate and are
    // placed straight into their rows, then the last round key is added.
    FC0 = uint32_t(s[t0 & 255]) ^ (uint32_t(s[(t1 >> 8) & 255]) << 8) ^ (uint32_t(s[(t2 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t3 >> 24) & 255]) << 24) ^ k[0];
    FC1 = uint32_t(s[t1 & 255]) ^ (uint32_t(s[(t2 >> 8) & 255]) << 8) ^ (uint32_t(s[(t3 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t0 >> 24) & 255]) << 24) ^ k[1];
    FC2 = uint32_t(s[t2 & 255]) ^ (uint32_t(s[(t3 >> 8) & 255]) << 8) ^ (uint32_t(s[(t0 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t1 >> 24) & 255]) << 24) ^ k[2];
    FC3 = uint32_t(s[t3 & 255]) ^ (uint32_t(s[(t0 >> 8) & 255]) << 8) ^ (uint32_t(s[(t1 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t2 >> 24) & 255]) << 24) ^ k[3];
    r0 = r1 = r2 = r3 = t0 = t1 = t2 = t3 = 0;
}

void TAesEngine::DecryptBlock() {
    const auto& KW = FWorkingKey;
    const auto& kl = KW[size_t(FROUNDS)];
    // Starts from the last round key and runs the rounds downward, using the inner round keys that
    // GenerateWorkingKey passed through InvMixColumns.
    uint32_t t0 = FC0 ^ kl[0], t1 = FC1 ^ kl[1], t2 = FC2 ^ kl[2], t3 = FC3 ^ kl[3];
    uint32_t r0, r1, r2, r3;
    for (int r = FROUNDS - 1; r >= 1; --r) {
        const auto& k = KW[size_t(r)];
        // InvShiftRows: column c takes row i from t_(c-i), so for column 0 row 1 comes from t3.
        r0 = Tinv0[t0 & 255] ^ Shift(Tinv0[(t3 >> 8) & 255], 24) ^ Shift(Tinv0[(t2 >> 16) & 255], 16) ^
             Shift(Tinv0[(t1 >> 24) & 255], 8) ^ k[0];
        r1 = Tinv0[t1 & 255] ^ Shift(Tinv0[(t0 >> 8) & 255], 24) ^ Shift(Tinv0[(t3 >> 16) & 255], 16) ^
             Shift(Tinv0[(t2 >> 24) & 255], 8) ^ k[1];
        r2 = Tinv0[t2 & 255] ^ Shift(Tinv0[(t1 >> 8) & 255], 24) ^ Shift(Tinv0[(t0 >> 16) & 255], 16) ^
             Shift(Tinv0[(t3 >> 24) & 255], 8) ^ k[2];
        r3 = Tinv0[t3 & 255] ^ Shift(Tinv0[(t2 >> 8) & 255], 24) ^ Shift(Tinv0[(t1 >> 16) & 255], 16) ^
             Shift(Tinv0[(t0 >> 24) & 255], 8) ^ k[3];
        t0 = r0;
        t1 = r1;
        t2 = r2;
        t3 = r3;
    }
    const auto& k = KW[0];
    const auto& s = Fstate;
    // The final step uses the inverse S-box from Fstate and round key 0, which was left
    // untransformed.
    FC0 = uint32_t(s[t0 & 255]) ^ (uint32_t(s[(t3 >> 8) & 255]) << 8) ^ (uint32_t(s[(t2 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t1 >> 24) & 255]) << 24) ^ k[0];
    FC1 = uint32_t(s[t1 & 255]) ^ (uint32_t(s[(t0 >> 8) & 255]) << 8) ^ (uint32_t(s[(t3 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t2 >> 24) & 255]) << 24) ^ k[1];
    FC2 = uint32_t(s[t2 & 255]) ^ (uint32_t(s[(t1 >> 8) & 255]) << 8) ^ (uint32_t(s[(t0 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t3 >> 24) & 255]) << 24) ^ k[2];
    FC3 = uint32_t(s[t3 & 255]) ^ (uint32_t(s[(t2 >> 8) & 255]) << 8) ^ (uint32_t(s[(t1 >> 16) & 255]) << 16) ^
          (uint32_t(s[(t0 >> 24) & 255]) << 24) ^ k[3];
    r0 = r1 = r2 = r3 = t0 = t1 = t2 = t3 = 0;
}
