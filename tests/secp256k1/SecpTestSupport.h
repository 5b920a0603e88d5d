/*
 * Supplies the reference side of the secp256k1 tests. Z wraps a GMP integer with copy semantics,
 * and the free functions build, convert and combine Z values, reducing only where a modulus is
 * passed. TOpenSsl runs single point operations in OpenSSL's secp256k1 group. Values cross between
 * the two libraries as hexadecimal text: Z goes to BIGNUM through Hex and BN_hex2bn, and comes
 * back through BN_bn2hex. Word arrays put the least significant 32-bit word first, which is how
 * the field tests read GetX. TOpenSsl owns one group and one BN_CTX for its lifetime, and each
 * operation allocates and frees its own points and numbers.
 */
#pragma once
// Shared helpers of the secp256k1 tests: GMP values, conversions to and from word arrays
// and big integers, and OpenSSL's secp256k1 group as an independent reference for points.
#include <gmp.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace secp_test {

// A GMP integer with value semantics.
struct Z {
    mpz_t v;
    Z() { mpz_init(v); }
    // Parses base-16 digits without a prefix, as in the constants below.
    explicit Z(const char* hex) { mpz_init_set_str(v, hex, 16); }
    explicit Z(const std::string& hex) { mpz_init_set_str(v, hex.c_str(), 16); }
    Z(const Z& o) { mpz_init_set(v, o.v); }
    // mpz_t must be initialised before use and cleared once; every constructor initialises and the
    // destructor clears. Assignment reuses the already initialised target through mpz_set. No move
    // operations are declared, so moves fall back to copying.
    Z& operator=(const Z& o) {
        mpz_set(v, o.v);
        return *this;
    }
    ~Z() { mpz_clear(v); }
};

// A function-local static is built once on first use and lives to program end, so every caller
// shares one value; ModP reduces by this P.
inline const Z& P() {
    static const Z p("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F");
    return p;
}
inline const Z& N() {
    // N is the upper bound RandomScalar draws below.
    static const Z n("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141");
    return n;
}
inline const Z& Gx() {
    static const Z g("79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798");
    return g;
}
inline const Z& Gy() {
    static const Z g("483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8");
    return g;
}

inline Z FromWords(const uint32_t* w, size_t n) {
    Z r;
    // Order -1 takes w[0] as the least significant word, with native byte order inside each word;
    // for example {1, 2} is 2 * 2^32 + 1.
    mpz_import(r.v, n, -1, sizeof(uint32_t), 0, 0, w);
    return r;
}

inline std::vector<uint32_t> ToWords(const Z& z, size_t n) {
    std::vector<uint32_t> w(n, 0);
    size_t count = 0;
    // Aborts when the value needs more than n words, so mpz_export cannot write past the vector;
    // unused high words stay 0, and a zero value leaves every word 0.
    if (mpz_sizeinbase(z.v, 2) > n * 32) std::abort();
    mpz_export(w.data(), &count, -1, sizeof(uint32_t), 0, 0, z.v);
    return w;
}

inline std::string Hex(const Z& z) {
    // Lowercase digits without leading zeros, so equal values give equal text; the tests compare
    // numbers through this form.
    char* s = mpz_get_str(nullptr, 16, z.v);
    std::string r(s);
    free(s);
    return r;
}

inline Z Add(const Z& a, const Z& b) {
    Z r;
    mpz_add(r.v, a.v, b.v);
    return r;
}
inline Z Sub(const Z& a, const Z& b) {
    Z r;
    mpz_sub(r.v, a.v, b.v);
    return r;
}
inline Z Mul(const Z& a, const Z& b) {
    Z r;
    mpz_mul(r.v, a.v, b.v);
    return r;
}
inline Z Mod(const Z& a, const Z& m) {
    Z r;
    // mpz_mod returns a value in [0, m) for positive m, so ModP(Sub(0, x)) yields p - x for x in
    // (0, p).
    mpz_mod(r.v, a.v, m.v);
    return r;
}
inline Z ModP(const Z& a) { return Mod(a, P()); }
inline Z Pow2(unsigned e) {
    Z r;
    mpz_ui_pow_ui(r.v, 2, e);
    return r;
}
inline Z Ui(unsigned long x) {
    Z r;
    mpz_set_ui(r.v, x);
    return r;
}
inline Z PowMod(const Z& b, const Z& e, const Z& m) {
    Z r;
    mpz_powm(r.v, b.v, e.v, m.v);
    return r;
}

inline Z Random(std::mt19937_64& rng, unsigned bits) {
    // Takes ceil(bits / 32) words, masking the top one when bits is not a multiple of 32. For
    // example, bits = 40 keeps 8 bits of the second word, giving a value below 2^40.
    std::vector<uint32_t> w((bits + 31) / 32);
    for (auto& x : w) x = static_cast<uint32_t>(rng());
    if (bits % 32) w.back() &= (1u << (bits % 32)) - 1;
    return FromWords(w.data(), w.size());
}

// A random scalar in [1, n - 1].
inline Z RandomScalar(std::mt19937_64& rng) {
    for (;;) {
        Z k = Random(rng, 256);
        // Redraws 256-bit values until 0 < k < n; n lies just below 2^256, so retries are rare.
        if (mpz_sgn(k.v) > 0 && mpz_cmp(k.v, N().v) < 0) return k;
    }
}

// Affine point as two GMP values; infinity has inf = true.
struct TAffine {
    Z x, y;
    // x and y carry no meaning when inf is set.
    bool inf = false;
};

// OpenSSL's secp256k1 group.
class TOpenSsl {
public:
    TOpenSsl() : Fgroup(EC_GROUP_new_by_curve_name(NID_secp256k1)), Fctx(BN_CTX_new()) {}
    ~TOpenSsl() {
        EC_GROUP_free(Fgroup);
        BN_CTX_free(Fctx);
    }
    TOpenSsl(const TOpenSsl&) = delete;
    TOpenSsl& operator=(const TOpenSsl&) = delete;

    // k*G.
    TAffine MulG(const Z& k) const {
        BIGNUM* bk = ToBn(k);
        EC_POINT* r = EC_POINT_new(Fgroup);
        // With a generator scalar and a null point and scalar, the result is k times the group
        // generator.
        EC_POINT_mul(Fgroup, r, bk, nullptr, nullptr, Fctx);
        TAffine a = ToAffine(r);
        EC_POINT_free(r);
        BN_free(bk);
        return a;
    }
    // k*P.
    TAffine Mul(const TAffine& p, const Z& k) const {
        EC_POINT* q = ToPoint(p);
        BIGNUM* bk = ToBn(k);
        EC_POINT* r = EC_POINT_new(Fgroup);
        // Here the generator scalar is null, so only k times q is computed.
        EC_POINT_mul(Fgroup, r, nullptr, q, bk, Fctx);
        TAffine a = ToAffine(r);
        EC_POINT_free(r);
        EC_POINT_free(q);
        BN_free(bk);
        return a;
    }
    TAffine AddPoints(const TAffine& p, const TAffine& q) const {
        EC_POINT* a = ToPoint(p);
        EC_POINT* b = ToPoint(q);
        EC_POINT* r = EC_POINT_new(Fgroup);
        EC_POINT_add(Fgroup, r, a, b, Fctx);
        TAffine out = ToAffine(r);
        EC_POINT_free(a);
        EC_POINT_free(b);
        EC_POINT_free(r);
        return out;
    }
    TAffine Dbl(const TAffine& p) const {
        EC_POINT* a = ToPoint(p);
        EC_POINT* r = EC_POINT_new(Fgroup);
        EC_POINT_dbl(Fgroup, r, a, Fctx);
        TAffine out = ToAffine(r);
        EC_POINT_free(a);
        EC_POINT_free(r);
        return out;
    }
    TAffine Neg(const TAffine& p) const {
        EC_POINT* a = ToPoint(p);
        // Inverts the freshly built copy in place, leaving p untouched.
        EC_POINT_invert(Fgroup, a, Fctx);
        TAffine out = ToAffine(a);
        EC_POINT_free(a);
        return out;
    }

private:
    static BIGNUM* ToBn(const Z& z) {
        BIGNUM* b = nullptr;
        // Goes through Hex text; BN_hex2bn allocates a new BIGNUM that the caller frees.
        BN_hex2bn(&b, Hex(z).c_str());
        return b;
    }
    static Z FromBn(const BIGNUM* b) {
        char* s = BN_bn2hex(b);
        // BN_bn2hex gives uppercase text, which Z's base-16 parsing accepts.
        Z z(s);
        OPENSSL_free(s);
        return z;
    }
    EC_POINT* ToPoint(const TAffine& p) const {
        EC_POINT* r = EC_POINT_new(Fgroup);
        // Infinity has no affine coordinates, so it is set directly.
        if (p.inf) {
            EC_POINT_set_to_infinity(Fgroup, r);
            return r;
        }
        BIGNUM* x = ToBn(p.x);
        BIGNUM* y = ToBn(p.y);
        EC_POINT_set_affine_coordinates(Fgroup, r, x, y, Fctx);
        BN_free(x);
        BN_free(y);
        return r;
    }
    TAffine ToAffine(const EC_POINT* p) const {
        TAffine a;
        if (EC_POINT_is_at_infinity(Fgroup, p)) {
            a.inf = true;
            return a;
        }
        BIGNUM* x = BN_new();
        BIGNUM* y = BN_new();
        EC_POINT_get_affine_coordinates(Fgroup, p, x, y, Fctx);
        a.x = FromBn(x);
        a.y = FromBn(y);
        BN_free(x);
        BN_free(y);
        return a;
    }

    // Owned by this object and freed once in the destructor; copying is deleted so no second owner
    // frees them.
    EC_GROUP* Fgroup;
    BN_CTX* Fctx;
};

}  // namespace secp_test
