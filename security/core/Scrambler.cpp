/*
 * Scrambles short texts reversibly with a generator built on |sin|, computed in x87 extended
 * precision. SPack draws a random nine-digit R, turns the UTF-8 text into one byte per character,
 * and shifts each byte with a generator seeded by R. It then puts R in front as nine digits,
 * shifts the whole through String_Pack with the shared generator state ep, and writes upper-case
 * hex. SUnPack runs the same steps backwards. Pack and unpack must produce identical shifts, so
 * TExtendedPrecision pins the FPU control word, and a recursive mutex serialises every use of ep.
 */
#include "security/core/Scrambler.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <random>

#include "platform/Bytes.h"

// Packing and unpacking must agree bit for bit, so a build whose long double is narrower than
// 80-bit extended precision is stopped here.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the scrambler's format rests on 80-bit extended precision (64-bit significand)");

namespace {

// Unit-wide state of the fixed pass and the lock that serialises its users.
double ep = 0;
// Recursive because String_Pack holds the lock and calls GenCiclNam, which locks again, and
// PackCore holds it around String_Pack.
std::recursive_mutex& ScramblerLock() {
    static std::recursive_mutex lock;
    return lock;
}

// pi/2 split so that k * P1 is exact for k below 2^32.
constexpr long double kPio2_1 = 1.57079632673412561417L;
constexpr long double kPio2_1t = 6.07710050650619224932e-11L;
// Multiplies x to find the nearest multiple of pi/2 for the reduction in ScramblerAbsSin.
constexpr long double kTwoOverPi = 0.636619772367581343075535053490057448L;

// 1/n! for n = 0..23, folded at compile time (the same values in every build).
struct TInverseFactorials {
    long double v[24];
    // v[0] = 1 (0! = 1), v[1] = 1, v[3] = 1/6; everything is computed in constant evaluation, so
    // no run-time library call affects the table.
    constexpr TInverseFactorials() : v() {
        long double f = 1.0L;
        for (int n = 0; n < 24; ++n) {
            if (n > 0) f *= static_cast<long double>(n);
            v[n] = 1.0L / f;
        }
    }
};
constexpr TInverseFactorials kInv{};

// Taylor series of sin to r^23 and of cos to r^22 on |r| <= pi/4, by Horner in r*r.
long double SinPoly(long double r) {
    long double r2 = r * r;
    long double p = -kInv.v[23];
    // Horner from k = 10 down, starting with the k = 11 term -1/23!. Odd k carries a minus sign,
    // giving r * (1 - r²/3! + r⁴/5! - ...).
    for (int k = 10; k >= 0; --k) p = ((k & 1) ? -kInv.v[2 * k + 1] : kInv.v[2 * k + 1]) + r2 * p;
    return r * p;
}

long double CosPoly(long double r) {
    long double r2 = r * r;
    long double p = -kInv.v[22];
    // The same scheme with even factorials, starting with -1/22!, gives 1 - r²/2! + r⁴/4! - ....
    for (int k = 10; k >= 0; --k) p = ((k & 1) ? -kInv.v[2 * k] : kInv.v[2 * k]) + r2 * p;
    return p;
}

// The x87 control word the format rests on: 64-bit significand, round to nearest, all
// exceptions masked. Set for the duration of a scrambler call whatever a library may
// have changed, and restored afterwards.
class TExtendedPrecision {
public:
#if defined(__x86_64__) || defined(__i386__)
    TExtendedPrecision() {
        asm volatile("fnstcw %0" : "=m"(saved_));
        // Clears and then sets the precision-control bits to 64-bit, the rounding bits to nearest
        // and the six exception-mask bits to masked. All other control-word bits keep their saved
        // values.
        uint16_t wanted = static_cast<uint16_t>((saved_ & ~0x0F3Fu) | 0x033Fu);
        asm volatile("fldcw %0" : : "m"(wanted));
    }
    // Runs on every scope exit, including one through an exception, so the caller's control word
    // always comes back.
    ~TExtendedPrecision() { asm volatile("fldcw %0" : : "m"(saved_)); }

private:
    uint16_t saved_ = 0;
#endif
};

// Truncation toward zero into a 64-bit integer.
int64_t Trunc64(long double x) { return static_cast<int64_t>(x); }

// One step of a generator: e := |sin(e)| (double); e := e * m (double).
void StartRound(double& e, long double m) {
    // e is rounded to double after each of the two steps, so that rounding is part of the sequence
    // that pack and unpack must repeat.
    e = static_cast<double>(ScramblerAbsSin(static_cast<long double>(e)));
    e = static_cast<double>(static_cast<long double>(e) * m);
}

void Start(double& e, uint32_t v, long double m, uint32_t rounds) {
    e = static_cast<double>(v);
    for (uint32_t i = 0; i < rounds; ++i) StartRound(e, m);
}

// Keeps only the fraction of the stepped e and scales it to granValue, truncated. Example: a
// granValue of 100 and a fraction of 0.437 give a shift of 43.
uint32_t Shift(double& e, uint32_t granValue) {
    e = static_cast<double>(ScramblerAbsSin(static_cast<long double>(e)));
    e = static_cast<double>(static_cast<long double>(e) * static_cast<long double>(ShiftMultiplier));
    e = static_cast<double>(static_cast<long double>(e) - static_cast<long double>(Trunc64(e)));
    return static_cast<uint32_t>(Trunc64(static_cast<long double>(granValue) * static_cast<long double>(e)));
}

void PackCodes(std::string& codes, double& e) {
    for (char& c : codes) {
        uint32_t code = static_cast<uint8_t>(c) + Shift(e, gran);
        // A sum above 255 raises rather than wrapping, so no packed byte stands for two different
        // inputs; UnPackCodes raises for results outside 0 to 255 in the same way.
        if (code > 255) throw ERangeCheckError();
        c = static_cast<char>(code);
    }
}

// e must be seeded exactly as it was for packing, so the same shifts are subtracted in the same
// order.
void UnPackCodes(std::string& codes, double& e) {
    for (char& c : codes) {
        int64_t code = static_cast<int64_t>(static_cast<uint8_t>(c)) - Shift(e, gran);
        if (code < 0 || code > 255) throw ERangeCheckError();
        c = static_cast<char>(code);
    }
}

// UTF-8 to one byte per character; a code of 256 or more (or bad UTF-8) raises.
std::string Utf8ToCodes(const std::string& text) {
    std::string codes;
    codes.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            codes += static_cast<char>(b);
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<uint8_t>(text[i + 1]) & 0xC0) == 0x80) {
            uint32_t cp = ((b & 0x1Fu) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            if (cp < 0x80 || cp > 0xFF) {
                SecureZero(codes.data(), codes.size());
                throw ERangeCheckError();
            }
            codes += static_cast<char>(cp);
            i += 2;
        } else {
            SecureZero(codes.data(), codes.size());
            throw ERangeCheckError();
        }
    }
    return codes;
}

// The inverse of Utf8ToCodes: E9 becomes C3 A9, and bytes below 0x80 are kept as they are.
std::string CodesToUtf8(const std::string& codes) {
    std::string text;
    text.reserve(codes.size() * 2);
    for (char c : codes) {
        auto b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            text += static_cast<char>(b);
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The first nine characters as a decimal integer (optional sign); 0 when they are not
// one. A negative value raises ERangeCheckError (the prefix is an unsigned number).
uint32_t ReadNumberPrefix(const std::string& codes) {
    if (codes.size() < 9) return 0;
    size_t i = 0;
    bool negative = false;
    if (codes[0] == '+' || codes[0] == '-') {
        negative = codes[0] == '-';
        i = 1;
    }
    if (i == 9) return 0;
    int64_t value = 0;
    for (; i < 9; ++i) {
        char c = codes[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    if (negative && value != 0) throw ERangeCheckError();
    return static_cast<uint32_t>(value);
}

// Order: message pass seeded by R, nine-digit R prefix, fixed pass under the lock, then hex.
// SUnPack undoes these in reverse.
std::string PackCore(const std::string& text, uint32_t R) {
    TExtendedPrecision precision;
    std::string codes = Utf8ToCodes(text);
    try {
        double local = 0;
        Start(local, MessagePassStart, static_cast<long double>(R), MessagePassRounds);
        PackCodes(codes, local);
        std::string digits = std::to_string(R);
        // SUnPack reads exactly nine characters back, so R is zero-padded: 123456 becomes
        // "000123456".
        if (digits.size() < 9) digits.insert(0, 9 - digits.size(), '0');
        std::string whole = digits + codes;
        SecureZero(codes.data(), codes.size());
        {
            std::lock_guard<std::recursive_mutex> guard(ScramblerLock());
            try {
                String_Pack(whole);
            } catch (...) {
                SecureZero(whole.data(), whole.size());
                throw;
            }
        }
        // Two upper-case digits per byte; HexToStr reads either case.
        static const char* kDigits = "0123456789ABCDEF";
        std::string hex;
        hex.reserve(whole.size() * 2);
        for (char c : whole) {
            auto b = static_cast<uint8_t>(c);
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
        SecureZero(whole.data(), whole.size());
        return hex;
    } catch (...) {
        SecureZero(codes.data(), codes.size());
        throw;
    }
}

}  // namespace

// Picks k, the nearest multiple of pi/2, and r, the remainder in two parts for accuracy; odd k
// uses cos. Only k's parity matters, since the sign is dropped. Example: x = 2.0 gives k = 1, r ≈
// 0.4292, and cos r ≈ 0.9093 = sin 2. NaN and values from 1e15 up raise.
long double ScramblerAbsSin(long double x) {
    TExtendedPrecision precision;
    if (x < 0) x = -x;
    if (!(x < 1.0e15L)) throw ERangeCheckError();
    int64_t k = Trunc64(x * kTwoOverPi + 0.5L);
    long double kk = static_cast<long double>(k);
    long double r = (x - kk * kPio2_1) - kk * kPio2_1t;
    long double s = (k & 1) ? CosPoly(r) : SinPoly(r);
    return s < 0 ? -s : s;
}

// Reseeds the shared ep; the lock is taken because ep is shared by every fixed pass.
uint32_t GenCiclNam(uint32_t start, uint32_t rounds) {
    std::lock_guard<std::recursive_mutex> guard(ScramblerLock());
    TExtendedPrecision precision;
    Start(ep, start, FixedPassMultiplier, rounds);
    return static_cast<uint32_t>(Trunc64(static_cast<long double>(ep)));
}

// Continues from whatever state the last GenCiclNam or GenP left in ep.
uint16_t GenP(uint32_t granValue) {
    std::lock_guard<std::recursive_mutex> guard(ScramblerLock());
    TExtendedPrecision precision;
    return static_cast<uint16_t>(Shift(ep, granValue));
}

void String_Pack(std::string& codes) {
    std::lock_guard<std::recursive_mutex> guard(ScramblerLock());
    TExtendedPrecision precision;
    // ep is reseeded on every call, so each call applies the same shift sequence whatever came
    // before.
    GenCiclNam(FixedPassStart, FixedPassRounds);
    std::string work = codes;
    try {
        PackCodes(work, ep);
    } catch (...) {
        SecureZero(work.data(), work.size());
        throw;
    }
    // Works on a copy, so codes stays unchanged when a range error is raised; the swap leaves the
    // old content in work, which is then wiped.
    codes.swap(work);
    SecureZero(work.data(), work.size());
}

void String_UnPack(std::string& codes) {
    std::lock_guard<std::recursive_mutex> guard(ScramblerLock());
    TExtendedPrecision precision;
    GenCiclNam(FixedPassStart, FixedPassRounds);
    std::string work = codes;
    try {
        UnPackCodes(work, ep);
    } catch (...) {
        SecureZero(work.data(), work.size());
        throw;
    }
    codes.swap(work);
    SecureZero(work.data(), work.size());
}

// Mixes the time-of-day fraction with a uniform draw, keeps the fraction, scales it to v in
// 0..9999 and maps that to x1 + v * width / 10000. Example: gen(1000, 9999) with v = 5000 gives
// 5500, and v = 9999 gives 9999. Overflow raises std::overflow_error.
int64_t gen(int64_t x1, int64_t x2) {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 86400000;
    double mix = static_cast<double>(ms) / 86400000.0 + unit(engine);
    double frac = mix - static_cast<double>(static_cast<int64_t>(mix));
    int64_t v = static_cast<int64_t>(frac * 10000.0);
    if (v < 0) v = 0;
    if (v > 9999) v = 9999;
    int64_t width = x2 - x1 + 1;
    int64_t product = 0;
    int64_t result = 0;
    if (__builtin_mul_overflow(v, width, &product) || __builtin_add_overflow(x1, product / 10000, &result))
        throw std::overflow_error("Integer overflow");
    return result;
}

std::string HexToStr(const std::string& hex, bool zeroAsBlank) {
    // An odd length gives the empty text without raising; a non-hex pair raises EConvertError
    // naming that pair.
    if (hex.size() % 2 != 0) return {};
    std::string codes;
    codes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]);
        int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            SecureZero(codes.data(), codes.size());
            throw EConvertError("'$" + hex.substr(i, 2) + "' is not a valid integer value");
        }
        int value = hi * 16 + lo;
        codes += static_cast<char>(value == 0 && zeroAsBlank ? ' ' : value);
    }
    return codes;
}

std::string SPackWithNumber(const std::string& text, uint32_t R) { return PackCore(text, R); }

void SPack(std::string& text) {
    // R ranges from 100001000 to 999999999: always nine digits, and never 0, which SUnPack treats
    // as carrying no number.
    auto R = static_cast<uint32_t>(gen(10000, 99999) * 10000 + gen(1000, 9999));
    std::string packed = PackCore(text, R);
    SecureZero(text.data(), text.size());
    text.swap(packed);
}

void SUnPack(std::string& text) {
    TExtendedPrecision precision;
    std::string codes = HexToStr(text, true);
    std::string result;
    try {
        String_UnPack(codes);
        // Fewer than nine characters, or a non-numeric prefix, gives 0.
        uint32_t R = ReadNumberPrefix(codes);
        // With no number, result stays empty and text becomes empty without an error.
        if (R != 0) {
            std::string body = codes.substr(9);
            double local = 0;
            Start(local, MessagePassStart, static_cast<long double>(R), MessagePassRounds);
            try {
                UnPackCodes(body, local);
            } catch (...) {
                SecureZero(body.data(), body.size());
                throw;
            }
            result = CodesToUtf8(body);
            SecureZero(body.data(), body.size());
        }
    } catch (...) {
        SecureZero(codes.data(), codes.size());
        throw;
    }
    SecureZero(codes.data(), codes.size());
    // text is wiped and replaced only on success; an exception leaves it as given.
    SecureZero(text.data(), text.size());
    text.swap(result);
}

std::string CryptSPack(const std::string& text) {
    // Works on a copy, so the caller's text is neither wiped nor replaced.
    std::string copy = text;
    SPack(copy);
    return copy;
}

std::string DeCryptSUnPack(const std::string& text) {
    std::string copy = text;
    SUnPack(copy);
    return copy;
}
