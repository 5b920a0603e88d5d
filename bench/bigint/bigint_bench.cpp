// 256-bit big-integer operations beside GMP's (run both, compare the times):
// Multiply, Mod (512-bit by the secp256k1 order), ModInverse modulo the order,
// ModPow modulo the field prime, and the fixed-width TNat256 products.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/nat/Mod.h"
#include "crypto/ec/nat/Nat256.h"
#include "crypto/ec/secp256k1/SecP256K1Field.h"

namespace {

// These are the moduli of the benchmarks: kN for Mod and ModInverse, kP for ModPow and the TMod
// inversion, and each library parses both as base 16.
const char* kN = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
const char* kP = "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f";

// The operands are deterministic: the same seed gives the same strings, so TOurs and TGmp, which
// both pass seeds 1, 2 and 3, work on equal values.
std::vector<std::string> RandomHex(int count, int digits, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string s;
        for (int d = 0; d < digits; ++d) s.push_back("0123456789abcdef"[rng() % 16]);
        // A leading digit from 8 to f sets the top bit, so 63 digits always give exactly 252 bits
        // and 128 digits exactly 512 bits.
        s[0] = "89abcdef"[rng() % 8];  // full width
        out.push_back(s);
    }
    return out;
}

// Holds 64 operands of each kind as TBigInteger. a and b hold 252-bit values, below both 64-digit
// moduli, and wide holds 512-bit values for the reduction.
struct TOurs {
    std::vector<TBigInteger> a, b, wide;
    TBigInteger n = TBigInteger::Create(kN, 16), p = TBigInteger::Create(kP, 16);
    TOurs() {
        for (const auto& s : RandomHex(64, 63, 1)) a.push_back(TBigInteger::Create(s, 16));  // < n
        for (const auto& s : RandomHex(64, 63, 2)) b.push_back(TBigInteger::Create(s, 16));
        for (const auto& s : RandomHex(64, 128, 3)) wide.push_back(TBigInteger::Create(s, 16));
    }
};

// Holds the same operands as GMP integers. r is the one output of every GMP benchmark, so each
// call writes into the same integer instead of a fresh one.
struct TGmp {
    std::vector<mpz_t> a, b, wide;
    mpz_t n, p, r;
    TGmp() : a(64), b(64), wide(64) {
        auto load = [](std::vector<mpz_t>& v, const std::vector<std::string>& s) {
            for (size_t i = 0; i < v.size(); ++i) mpz_init_set_str(v[i], s[i].c_str(), 16);
        };
        load(a, RandomHex(64, 63, 1));
        load(b, RandomHex(64, 63, 2));
        load(wide, RandomHex(64, 128, 3));
        mpz_init_set_str(n, kN, 16);
        mpz_init_set_str(p, kP, 16);
        mpz_init(r);
    }
};

// Built on the first call, inside the first benchmark that needs it, before that benchmark's timed
// loop starts.
TOurs& Ours() {
    static TOurs o;
    return o;
}
TGmp& Gmp() {
    static TGmp g;
    return g;
}

void BM_Multiply256(benchmark::State& state) {
    auto& o = Ours();
    size_t i = 0;
    for (auto _ : state) {
        // i & 63 cycles through the 64 operand pairs, so i = 64 maps back to index 0;
        // DoNotOptimize keeps the product from being discarded.
        benchmark::DoNotOptimize(o.a[i & 63].Multiply(o.b[i & 63]));
        ++i;
    }
}
void BM_Multiply256_Gmp(benchmark::State& state) {
    auto& g = Gmp();
    size_t i = 0;
    for (auto _ : state) {
        mpz_mul(g.r, g.a[i & 63], g.b[i & 63]);
        benchmark::DoNotOptimize(g.r);
        ++i;
    }
}

// Times the reduction of each 512-bit wide value modulo kN.
void BM_Mod512ByOrder(benchmark::State& state) {
    auto& o = Ours();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.wide[i & 63].Mod(o.n));
        ++i;
    }
}
void BM_Mod512ByOrder_Gmp(benchmark::State& state) {
    auto& g = Gmp();
    size_t i = 0;
    for (auto _ : state) {
        mpz_mod(g.r, g.wide[i & 63], g.n);
        benchmark::DoNotOptimize(g.r);
        ++i;
    }
}

void BM_ModInverseOrder(benchmark::State& state) {
    auto& o = Ours();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.a[i & 63].ModInverse(o.n));
        ++i;
    }
}
void BM_ModInverseOrder_Gmp(benchmark::State& state) {
    auto& g = Gmp();
    size_t i = 0;
    for (auto _ : state) {
        mpz_invert(g.r, g.a[i & 63], g.n);
        benchmark::DoNotOptimize(g.r);
        ++i;
    }
}

// The exponents b are 252 bits too, so each call does a full-length exponentiation modulo kP.
void BM_ModPowPrime(benchmark::State& state) {
    auto& o = Ours();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.a[i & 63].ModPow(o.b[i & 63], o.p));
        ++i;
    }
}
void BM_ModPowPrime_Gmp(benchmark::State& state) {
    auto& g = Gmp();
    size_t i = 0;
    for (auto _ : state) {
        mpz_powm(g.r, g.a[i & 63], g.b[i & 63], g.p);
        benchmark::DoNotOptimize(g.r);
        ++i;
    }
}

// The word products take a different operand pair each round (no chain between rounds).
struct TWords {
    // x and y hold the operands as eight 32-bit words for TNat256; gx and gy repack them as four
    // 64-bit limbs for GMP's mpn routines.
    uint32_t x[64][8], y[64][8];
    uint64_t gx[64][4], gy[64][4];
    TWords() {
        auto& o = Ours();
        for (int i = 0; i < 64; ++i) {
            TNat256::FromBigInteger(o.a[static_cast<size_t>(i)], x[i]);
            TNat256::FromBigInteger(o.b[static_cast<size_t>(i)], y[i]);
            for (int k = 0; k < 4; ++k) {
                // Limb k takes word 2k as its low half and word 2k+1 as its high half, so words 0
                // and 1 become limb 0.
                gx[i][k] = x[i][2 * k] | (static_cast<uint64_t>(x[i][2 * k + 1]) << 32);
                gy[i][k] = y[i][2 * k] | (static_cast<uint64_t>(y[i][2 * k + 1]) << 32);
            }
        }
    }
};
TWords& Words() {
    static TWords w;
    return w;
}

void BM_Nat256Mul(benchmark::State& state) {
    auto& w = Words();
    // Room for the full 512-bit product: sixteen 32-bit words.
    uint32_t zz[16];
    size_t i = 0;
    for (auto _ : state) {
        TNat256::Mul(w.x[i & 63], w.y[i & 63], zz);
        benchmark::DoNotOptimize(zz);
        ++i;
    }
}
void BM_Nat256Square(benchmark::State& state) {
    auto& w = Words();
    uint32_t zz[16];
    size_t i = 0;
    for (auto _ : state) {
        TNat256::Square(w.x[i & 63], zz);
        benchmark::DoNotOptimize(zz);
        ++i;
    }
}
void BM_Nat256Mul_Gmp(benchmark::State& state) {
    auto& w = Words();
    // Eight 64-bit limbs, the 512-bit product of two four-limb operands.
    mp_limb_t zz[8];
    size_t i = 0;
    for (auto _ : state) {
        mpn_mul_n(zz, reinterpret_cast<const mp_limb_t*>(w.gx[i & 63]),
                  reinterpret_cast<const mp_limb_t*>(w.gy[i & 63]), 4);
        benchmark::DoNotOptimize(zz);
        ++i;
    }
}
void BM_Nat256Square_Gmp(benchmark::State& state) {
    auto& w = Words();
    mp_limb_t zz[8];
    size_t i = 0;
    for (auto _ : state) {
        mpn_sqr(zz, reinterpret_cast<const mp_limb_t*>(w.gx[i & 63]), 4);
        benchmark::DoNotOptimize(zz);
        ++i;
    }
}
// Inverts through TMod's general word routine with length 8 modulo kP. The operand's conversion to
// words runs inside the timed loop, unlike in the field benchmark below.
void BM_ModInverseTMod(benchmark::State& state) {
    auto& o = Ours();
    uint32_t p[8], x[8], z[8];
    TNat256::FromBigInteger(o.p, p);
    size_t i = 0;
    for (auto _ : state) {
        TNat256::FromBigInteger(o.a[i & 63], x);
        TMod::Invert(8, p, x, z);
        benchmark::DoNotOptimize(z);
        ++i;
    }
}

// The secp256k1 field's own inversion (fixed five-limb safegcd) on the same values.
void BM_FieldInvertSecp256k1(benchmark::State& state) {
    auto& o = Ours();
    uint32_t x[64][8], z[8];
    // All 64 operands are converted before the loop, so only the inversion is timed.
    for (int k = 0; k < 64; ++k) TNat256::FromBigInteger(o.a[k], x[k]);
    size_t i = 0;
    for (auto _ : state) {
        TSecP256K1Field::FieldInvert(x[i & 63], z);
        benchmark::DoNotOptimize(z);
        ++i;
    }
}

}  // namespace

// Each benchmark is registered next to its GMP counterpart, so the report lists the pairs side by
// side.
BENCHMARK(BM_Multiply256);
BENCHMARK(BM_Multiply256_Gmp);
BENCHMARK(BM_Mod512ByOrder);
BENCHMARK(BM_Mod512ByOrder_Gmp);
BENCHMARK(BM_ModInverseOrder);
BENCHMARK(BM_ModInverseOrder_Gmp);
BENCHMARK(BM_ModPowPrime);
BENCHMARK(BM_ModPowPrime_Gmp);
BENCHMARK(BM_Nat256Mul);
BENCHMARK(BM_Nat256Square);
BENCHMARK(BM_Nat256Mul_Gmp);
BENCHMARK(BM_Nat256Square_Gmp);
BENCHMARK(BM_ModInverseTMod);
BENCHMARK(BM_FieldInvertSecp256k1);
// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
