/*
 * Helpers shared by the curve tests: hex and GMP conversions for TBigInteger, the constants of two
 * named curves, curve and generator construction, seeded random integers, an OpenSSL-backed
 * reference that computes and encodes points, and capture of exception messages. Mpz, Ossl and
 * Ossl::Point own C resources and cannot be copied, so each handle is freed once by its
 * destructor. Values pass between the libraries only as hexadecimal text, through ToString(16),
 * mpz_get_str or BN_hex2bn. Ossl methods take and return points as SEC 1 octet strings, decoding
 * on entry and encoding on exit, so their results compare byte for byte with the curve code's
 * GetEncoded output.
 */
#pragma once
// Shared helpers of the curve tests: GMP conversions, the curve constants of SEC 2 /
// FIPS 186, and OpenSSL as the independent reference for points.
#include <gmp.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/bigint/BigIntegers.h"
#include "crypto/ec/curve/FpCurve.h"
#include "platform/Bytes.h"

namespace ectest {

// Parses base-16 text, the form every CurveConsts string field uses.
inline TBigInteger Hex(const std::string& s) { return TBigInteger::Create(s, 16); }

// RAII mpz_t.
struct Mpz {
    mpz_t v;
    Mpz() { mpz_init(v); }
    // Copies x through its base-16 text, the only bridge used between the two integer types.
    explicit Mpz(const TBigInteger& x) {
        mpz_init(v);
        mpz_set_str(v, x.ToString(16).c_str(), 16);
    }
    explicit Mpz(const char* hex) { mpz_init_set_str(v, hex, 16); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    // mpz_get_str with a null buffer allocates through GMP's allocator, so the string is released
    // with GMP's own free function, given its allocated size of strlen plus the terminator.
    TBigInteger Big() const {
        char* s = mpz_get_str(nullptr, 16, v);
        TBigInteger r = TBigInteger::Create(s, 16);
        void (*freefunc)(void*, size_t);
        mp_get_memory_functions(nullptr, nullptr, &freefunc);
        freefunc(s, std::strlen(s) + 1);
        return r;
    }
};

// The string fields are hex text for Hex; nid selects the matching OpenSSL group for Ossl.
struct CurveConsts {
    const char* name;
    int nid;
    const char* p;
    const char* a;
    const char* b;
    const char* n;
    const char* gx;
    const char* gy;
};

// A function-local static gives one shared instance per curve, so its address can serve as a test
// parameter.
inline const CurveConsts& Secp256k1() {
    static const CurveConsts c{"secp256k1",
                               NID_secp256k1,
                               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F",
                               "0",
                               "7",
                               "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141",
                               "79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798",
                               "483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8"};
    return c;
}

inline const CurveConsts& P256() {
    static const CurveConsts c{"P-256",
                               NID_X9_62_prime256v1,
                               "FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF",
                               "FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFC",
                               "5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B",
                               "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551",
                               "6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296",
                               "4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5"};
    return c;
}

// Builds the curve with cofactor one, in the constructor's default coordinate system.
inline std::shared_ptr<TFpCurve> MakeCurve(const CurveConsts& c) {
    return TFpCurve::Create(Hex(c.p), Hex(c.a), Hex(c.b), Hex(c.n), TBigInteger::One());
}

// The curve configured for a coordinate system (4 is the constructor's own).
inline IECCurvePtr MakeCurve(const CurveConsts& c, int32_t coord) {
    auto base = MakeCurve(c);
    // Reuses the base curve when the system already matches; otherwise it copies the base
    // configuration with the new system.
    if (coord == base->GetCoordinateSystem()) return base;
    return base->Configure()->SetCoordinateSystem(coord)->CreateCurve();
}

inline IECPointPtr Generator(const IECCurvePtr& curve, const CurveConsts& c) {
    return curve->CreatePoint(Hex(c.gx), Hex(c.gy));
}

// Example: bits = 61 gives 8 bytes and masks the first to 0x1F, leaving 7·8 + 5 = 61 random bits.
// The result is non-negative and may have fewer bits, and rng advances once per byte, so a fixed
// seed fixes the sequence.
inline TBigInteger RandomBig(std::mt19937_64& rng, int bits) {
    TBytes bytes(static_cast<size_t>((bits + 7) / 8));
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    if (bits % 8) bytes[0] &= static_cast<uint8_t>((1u << (bits % 8)) - 1);
    return TBigInteger::Create(1, bytes);
}

// OpenSSL reference for one named curve.
class Ossl {
public:
    // The group and the context live as long as the object and are passed to each OpenSSL call
    // below.
    explicit Ossl(int nid) : group_(EC_GROUP_new_by_curve_name(nid)), ctx_(BN_CTX_new()) {}
    ~Ossl() {
        EC_GROUP_free(group_);
        BN_CTX_free(ctx_);
    }
    Ossl(const Ossl&) = delete;
    Ossl& operator=(const Ossl&) = delete;

    EC_GROUP* group() const { return group_; }

    // Owns one EC_POINT of the given group and frees it on scope exit, so the methods below need
    // no cleanup paths.
    struct Point {
        EC_POINT* p;
        explicit Point(const EC_GROUP* g) : p(EC_POINT_new(g)) {}
        ~Point() { EC_POINT_free(p); }
        Point(const Point&) = delete;
        Point& operator=(const Point&) = delete;
    };

    // k*G as an uncompressed (or other form) encoding.
    TBytes MulG(const TBigInteger& k, point_conversion_form_t form = POINT_CONVERSION_UNCOMPRESSED) const {
        Point r(group_);
        BIGNUM* bn = ToBn(k);
        // Generator multiplication: the scalar goes in the generator slot, and the point and
        // point-scalar arguments are null.
        EC_POINT_mul(group_, r.p, bn, nullptr, nullptr, ctx_);
        BN_free(bn);
        return Encode(r.p, form);
    }

    // a*G + b*G computed as point operations on two OpenSSL points.
    void Decode(const TBytes& enc, Point& out) const {
        // Parses any SEC 1 form into out; the methods below feed it encodings produced by MulG or
        // Encode.
        EC_POINT_oct2point(group_, out.p, enc.data(), enc.size(), ctx_);
    }
    TBytes Add(const TBytes& a, const TBytes& b) const {
        Point pa(group_), pb(group_), r(group_);
        Decode(a, pa);
        Decode(b, pb);
        EC_POINT_add(group_, r.p, pa.p, pb.p, ctx_);
        return Encode(r.p, POINT_CONVERSION_UNCOMPRESSED);
    }
    TBytes Dbl(const TBytes& a) const {
        Point pa(group_), r(group_);
        Decode(a, pa);
        EC_POINT_dbl(group_, r.p, pa.p, ctx_);
        return Encode(r.p, POINT_CONVERSION_UNCOMPRESSED);
    }
    TBytes Mul(const TBytes& a, const TBigInteger& k) const {
        Point pa(group_), r(group_);
        Decode(a, pa);
        BIGNUM* bn = ToBn(k);
        // Here the generator slot is null and the scalar multiplies the decoded point instead.
        EC_POINT_mul(group_, r.p, nullptr, pa.p, bn, ctx_);
        BN_free(bn);
        return Encode(r.p, POINT_CONVERSION_UNCOMPRESSED);
    }
    TBytes Neg(const TBytes& a) const {
        Point pa(group_);
        Decode(a, pa);
        // Negates in place, so no separate result point is needed.
        EC_POINT_invert(group_, pa.p, ctx_);
        return Encode(pa.p, POINT_CONVERSION_UNCOMPRESSED);
    }
    TBytes Reencode(const TBytes& a, point_conversion_form_t form) const {
        Point pa(group_);
        Decode(a, pa);
        return Encode(pa.p, form);
    }

    TBytes Encode(const EC_POINT* p, point_conversion_form_t form) const {
        // Infinity becomes the single byte 0x00, the infinity form DecodePoint accepts, without
        // calling point2oct.
        if (EC_POINT_is_at_infinity(group_, p)) return TBytes{0x00};
        // A first call with a null buffer only reports the needed length; the second call writes
        // the octets.
        size_t len = EC_POINT_point2oct(group_, p, form, nullptr, 0, ctx_);
        TBytes out(len);
        EC_POINT_point2oct(group_, p, form, out.data(), len, ctx_);
        return out;
    }

private:
    static BIGNUM* ToBn(const TBigInteger& k) {
        BIGNUM* bn = nullptr;
        // BN_hex2bn allocates a fresh BIGNUM into bn; each caller in this class frees it with
        // BN_free.
        BN_hex2bn(&bn, k.ToString(16).c_str());
        return bn;
    }

    EC_GROUP* group_;
    BN_CTX* ctx_;
};

// Message of an exception thrown by f, or "" when none is thrown.
template <typename Ex, typename F>
std::string MessageOf(F&& f) {
    // Only Ex is caught; an exception of any other type propagates out of the calling test.
    try {
        f();
    } catch (const Ex& e) {
        return e.what();
    }
    return "";
}

}  // namespace ectest
