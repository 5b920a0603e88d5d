// Modular inversion on word arrays: safegcd division steps, and the binary extended
// Euclid kept as the reference form.
#include "crypto/ec/nat/Mod.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <vector>

#include "crypto/ec/nat/Divsteps.h"
#include "crypto/ec/nat/Nat.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/SecureRandom.h"

namespace {
std::once_flag gModBoot;
ISecureRandomPtr gModRandomSource;  // the class random source; nothing draws from it

using i128 = __int128;
using u128 = unsigned __int128;

// x^-1 mod 2^64 for odd x.
uint64_t Inverse64(uint64_t d) {
    uint64_t x = d + (((d + 1u) & 4u) << 1);  // 4 bits
    for (int i = 0; i < 4; ++i) x *= 2u - d * x;
    return x;
}

// Signed numbers as K 64-bit limbs in two's complement, least significant first.
//
// r = (u * a + v * b) with |u| + |v| <= 2^62; the caller guarantees the result fits.
void LinComb(int K, int64_t u, const uint64_t* a, int64_t v, const uint64_t* b, uint64_t* r) {
    i128 acc = 0;
    for (int i = 0; i < K - 1; ++i) {
        acc += static_cast<i128>(u) * static_cast<i128>(a[i]) + static_cast<i128>(v) * static_cast<i128>(b[i]);
        r[i] = static_cast<uint64_t>(acc);
        acc >>= 64;
    }
    acc +=
        static_cast<i128>(u) * static_cast<int64_t>(a[K - 1]) + static_cast<i128>(v) * static_cast<int64_t>(b[K - 1]);
    r[K - 1] = static_cast<uint64_t>(acc);
}

// r = r >> 62, arithmetic.
void ShiftRight62(int K, uint64_t* r) {
    for (int i = 0; i < K - 1; ++i) r[i] = (r[i] >> 62) | (r[i + 1] << 2);
    r[K - 1] = static_cast<uint64_t>(static_cast<int64_t>(r[K - 1]) >> 62);
}

bool IsNegative(int K, const uint64_t* a) { return static_cast<int64_t>(a[K - 1]) < 0; }

// d := (u*d + v*e) / 2^62 mod m and e := (q*d + r*e) / 2^62 mod m, both kept in (-m, m).
void UpdateDE(int K, int64_t u, int64_t v, int64_t q, int64_t r, uint64_t* d, uint64_t* e, const uint64_t* m,
              uint64_t mInv, uint64_t* t1, uint64_t* t2) {
    LinComb(K, u, d, v, e, t1);
    LinComb(K, q, d, r, e, t2);
    const uint64_t mask62 = (1ull << 62) - 1;
    for (uint64_t* t : {t1, t2}) {
        // Add md * m so that the low 62 bits become zero, then divide by 2^62.
        const uint64_t md = ((0 - t[0]) * mInv) & mask62;
        u128 acc = 0;
        for (int i = 0; i < K; ++i) {
            acc += static_cast<u128>(md) * m[i] + t[i];
            t[i] = static_cast<uint64_t>(acc);
            acc >>= 64;
        }
        ShiftRight62(K, t);
        // Now in (-m, 2m): subtract m once when at least m.
        if (!IsNegative(K, t)) {
            uint64_t diff[64];
            uint64_t* dd = K <= 64 ? diff : nullptr;
            std::vector<uint64_t> big;
            if (dd == nullptr) {
                big.resize(static_cast<size_t>(K));
                dd = big.data();
            }
            i128 b = 0;
            for (int i = 0; i < K; ++i) {
                b += static_cast<i128>(t[i]) - static_cast<i128>(m[i]);
                dd[i] = static_cast<uint64_t>(b);
                b >>= 64;
            }
            if (!IsNegative(K, dd)) std::copy(dd, dd + K, t);
        }
    }
    std::copy(t1, t1 + K, d);
    std::copy(t2, t2 + K, e);
}

// z = x^-1 mod p (p odd, len words; 0 < x < p) by batches of 62 variable-time
// division steps (Bernstein-Yang, crypto/ec/nat/Divsteps.h): each batch works on the
// low 64 bits only and yields a 2x2 transition matrix that is then applied to the
// full-width values and to the coefficients modulo p. Returns false when gcd(x, p) != 1.
bool InvertDivsteps(int32_t len, const uint32_t* p, const uint32_t* x, uint32_t* z) {
    const int K = (len + 1) / 2 + 1;
    std::vector<uint64_t> buf(7 * static_cast<size_t>(K), 0);
    uint64_t *f = buf.data(), *g = f + K, *d = g + K, *e = d + K, *m = e + K, *t1 = m + K, *t2 = t1 + K;
    for (int32_t i = 0; i < len; ++i) {
        m[i >> 1] |= static_cast<uint64_t>(p[i]) << (32 * (i & 1));
        g[i >> 1] |= static_cast<uint64_t>(x[i]) << (32 * (i & 1));
    }
    std::copy(m, m + K, f);
    e[0] = 1;
    const uint64_t mInv = Inverse64(m[0]);
    int64_t eta = -1;  // -delta
    auto gIsZero = [&] {
        for (int i = 0; i < K; ++i)
            if (g[i] != 0) return false;
        return true;
    };
    // Enough batches for any input: the number of division steps is bounded by
    // about 2.9 * bits; a larger count means a broken invariant.
    const int maxBatches = (3 * 64 * K) / 62 + 4;
    int batches = 0;
    while (!gIsZero()) {
        ZD_CHECK(++batches <= maxBatches);
        safegcd::TMatrix t;
        eta = safegcd::DivSteps62(eta, f[0], g[0], t);
        const int64_t u = t.u, v = t.v, q = t.q, r = t.r;
        // Apply the matrix: (f, g) := (u f + v g, q f + r g) / 2^62 (exact).
        LinComb(K, u, f, v, g, t1);
        LinComb(K, q, f, r, g, t2);
        ShiftRight62(K, t1);
        ShiftRight62(K, t2);
        std::copy(t1, t1 + K, f);
        std::copy(t2, t2 + K, g);
        UpdateDE(K, u, v, q, r, d, e, m, mInv, t1, t2);
    }
    // f = +-gcd(x, p); the inverse is +-d.
    bool plusOne = f[0] == 1, minusOne = f[0] == ~0ull;
    for (int i = 1; i < K; ++i) {
        plusOne = plusOne && f[i] == 0;
        minusOne = minusOne && f[i] == ~0ull;
    }
    if (!plusOne && !minusOne) return false;
    if (minusOne) {  // d := -d
        i128 b = 0;
        for (int i = 0; i < K; ++i) {
            b -= d[i];
            d[i] = static_cast<uint64_t>(b);
            b >>= 64;
        }
    }
    if (IsNegative(K, d)) {  // (-p, 0) -> (0, p)
        u128 c = 0;
        for (int i = 0; i < K; ++i) {
            c += static_cast<u128>(d[i]) + m[i];
            d[i] = static_cast<uint64_t>(c);
            c >>= 64;
        }
    }
    for (int32_t i = 0; i < len; ++i) z[i] = static_cast<uint32_t>(d[i >> 1] >> (32 * (i & 1)));
    return true;
}
}  // namespace

void TMod::Boot() {
    std::call_once(gModBoot, [] {
        TBigInteger::Boot();
        TSecureRandom::Boot();
        gModRandomSource = TSecureRandom::Create();
    });
}

int32_t TMod::InversionStep(int32_t len, const uint32_t* p, uint32_t* u, int32_t uLen, uint32_t* x, int32_t xc) {
    int32_t count = 0;
    while (u[0] == 0) {
        TNat::ShiftDownWord(uLen, u, 0);
        count += 32;
    }
    const int32_t zeroes = std::countr_zero(u[0]);
    if (zeroes > 0) {
        TNat::ShiftDownBits(uLen, u, zeroes, 0);
        count += zeroes;
    }
    for (int32_t i = 0; i < count; ++i) {
        if ((x[0] & 1u) != 0) {
            if (xc < 0) xc += static_cast<int32_t>(TNat::AddTo(len, p, x));
            else xc += TNat::SubFrom(len, p, x);
        }
        ZD_CHECK(xc == 0 || xc == -1);
        TNat::ShiftDownBit(len, x, static_cast<uint32_t>(xc));
    }
    return xc;
}

void TMod::Invert(int32_t len, const uint32_t* p, const uint32_t* x, uint32_t* z) {
    ZD_CHECK(len > 0);
    if (TNat::IsZero(len, x)) throw EArgumentCryptoException("cannot be 0, \"x\"");
    if ((p[0] & 1u) == 0) throw EArgumentCryptoException("Modulus must be Odd");
    if (TNat::IsOne(len, x)) {
        std::copy(x, x + len, z);
        return;
    }
    if (!InvertDivsteps(len, p, x, z)) throw EArithmeticCryptoException("Numbers not Relatively Prime.");
}

// The plain binary extended Euclid on words (kept as the reference form of the
// inversion; Invert above gives the same results faster).
void TMod::InvertBinary(int32_t len, const uint32_t* p, const uint32_t* x, uint32_t* z) {
    ZD_CHECK(len > 0);
    if (TNat::IsZero(len, x)) throw EArgumentCryptoException("cannot be 0, \"x\"");
    if ((p[0] & 1u) == 0) throw EArgumentCryptoException("Modulus must be Odd");
    if (TNat::IsOne(len, x)) {
        std::copy(x, x + len, z);
        return;
    }
    std::vector<uint32_t> u(x, x + len), a(static_cast<size_t>(len), 0);
    a[0] = 1;
    int32_t ac = 0;
    auto finish = [&](int32_t c, const std::vector<uint32_t>& w) {
        if (c < 0) TNat::Add(len, w.data(), p, z);
        else std::copy(w.begin(), w.end(), z);
    };
    if ((u[0] & 1u) == 0) {
        ac = InversionStep(len, p, u.data(), len, a.data(), ac);
    }
    if (TNat::IsOne(len, u.data())) {
        finish(ac, a);
        return;
    }
    std::vector<uint32_t> v(p, p + len), b(static_cast<size_t>(len), 0);
    int32_t bc = 0;
    int32_t uvLen = len;
    for (;;) {
        while (u[static_cast<size_t>(uvLen - 1)] == 0 && v[static_cast<size_t>(uvLen - 1)] == 0) --uvLen;
        if (TNat::Gte(len, u.data(), v.data())) {
            TNat::SubFrom(len, v.data(), u.data());
            // u = v means gcd(x, p) = u > 1: there is no inverse (and the loop would not end).
            if (TNat::IsZero(len, u.data())) throw EArithmeticCryptoException("Numbers not Relatively Prime.");
            ZD_CHECK((u[0] & 1u) == 0);
            ac += TNat::SubFrom(len, b.data(), a.data()) - bc;
            ac = InversionStep(len, p, u.data(), uvLen, a.data(), ac);
            if (TNat::IsOne(len, u.data())) {
                finish(ac, a);
                return;
            }
        } else {
            TNat::SubFrom(len, u.data(), v.data());
            ZD_CHECK((v[0] & 1u) == 0);
            bc += TNat::SubFrom(len, a.data(), b.data()) - ac;
            bc = InversionStep(len, p, v.data(), uvLen, b.data(), bc);
            if (TNat::IsOne(len, v.data())) {
                finish(bc, b);
                return;
            }
        }
    }
}

void TMod::Invert(const std::vector<uint32_t>& p, const std::vector<uint32_t>& x, std::vector<uint32_t>& z) {
    if (p.empty() || x.size() != p.size()) throw EArgumentCryptoException("");
    z.assign(p.size(), 0);
    Invert(static_cast<int32_t>(p.size()), p.data(), x.data(), z.data());
}
