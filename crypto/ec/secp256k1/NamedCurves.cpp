/*
 * Builds the secp256k1 domain parameters for two registries and hands out one cached record per
 * registry. A lookup upper-cases the name, and on a match that registry's static entry runs its
 * builder once under the entry's mutex. Both builders end in Finish, which attaches the GLV
 * endomorphism, decodes G on the configured curve and wraps curve, G, n and cofactor 1 in a
 * TX9ECParameters.
 */
#include "crypto/ec/secp256k1/NamedCurves.h"

#include <mutex>

#include "crypto/ec/curve/FpCurve.h"
#include "crypto/ec/endo/GlvTypeBEndomorphism.h"
#include "crypto/ec/multiplier/WNafUtilities.h"
#include "crypto/ec/secp256k1/SecP256K1Curve.h"

TX9ECParameters::TX9ECParameters(const IECCurvePtr& curve, const IECPointPtr& g, const TBigInteger& n,
                                 const TBigInteger& h, const TBytes& seed)
    : Fcurve(curve), Fg(g), Fn(n), Fh(h), Fseed(seed) {}

namespace {

// SEC 2 generator, uncompressed.
constexpr const char* kSecP256K1G =
    "0479BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798"
    "483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8";

TBytes HexBytes(const char* hex) {
    // Clearing bit 0x20 folds a lowercase letter onto its uppercase form, so 'a' (0x61) becomes
    // 'A' (0x41) and gives 10.
    auto nibble = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        return static_cast<uint8_t>((c & ~0x20) - 'A' + 10);
    };
    TBytes out;
    // Two digits make one byte, e.g. "4A" gives (4 << 4) | 10 = 0x4A; the loop stops when fewer
    // than two characters remain.
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out.push_back(static_cast<uint8_t>(nibble(p[0]) << 4 | nibble(p[1])));
    return out;
}

// Only ASCII letters change, so "secp256k1" and "SecP256k1" both compare equal to "SECP256K1".
std::string Upper(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Attaches the GLV endomorphism to a configured copy of curve, decodes G on that copy and
// configures G as a WNAF base point.
IX9ECParametersPtr Finish(const IECCurvePtr& raw, const std::shared_ptr<IGlvTypeBParameters>& glv) {
    auto endomorphism = std::make_shared<TGlvTypeBEndomorphism>(raw, glv);
    // G is decoded on this configured copy, not on raw, so the G in the record belongs to the
    // curve that carries the endomorphism.
    IECCurvePtr curve = raw->Configure()->SetEndomorphism(endomorphism)->CreateCurve();
    IECPointPtr g = curve->DecodePoint(HexBytes(kSecP256K1G));
    TWNafUtilities::ConfigureBasepoint(g);
    return std::make_shared<TX9ECParameters>(curve, g, TSecP256K1Curve::N(), TBigInteger::One(), TBytes());
}

IX9ECParametersPtr BuildCustom() {
    auto glv = CreateSecP256K1GlvParameters();
    return Finish(TSecP256K1Curve::Create(), glv);
}

IX9ECParametersPtr BuildSec() {
    auto glv = CreateSecP256K1GlvParameters();
    // Same equation (a = 0, b = 7), order and cofactor as TSecP256K1Curve, but built on the
    // general prime-field curve class.
    IECCurvePtr raw = TFpCurve::Create(TSecP256K1Curve::P(), TBigInteger::Zero(), TBigInteger::ValueOf(7),
                                       TSecP256K1Curve::N(), TBigInteger::One());
    return Finish(raw, glv);
}

// One registry entry: built on first request under its own lock; a failed build leaves
// the entry empty so that the next request tries again.
struct TEntry {
    std::mutex lock;
    IX9ECParametersPtr params;

    IX9ECParametersPtr Get(IX9ECParametersPtr (*build)()) {
        std::lock_guard<std::mutex> guard(lock);
        // If build throws, the lock guard still releases the mutex and params stays null, so the
        // next Get calls build again.
        if (!params) params = build();
        return params;
    }
};

TEntry& CustomSecP256K1() {
    static TEntry entry;
    return entry;
}

TEntry& SecSecP256K1() {
    static TEntry entry;
    return entry;
}

}  // namespace

IX9ECParametersPtr TCustomNamedCurves::GetByName(const std::string& name) {
    if (Upper(name) == "SECP256K1") return CustomSecP256K1().Get(&BuildCustom);
    return nullptr;
}

std::vector<std::string> TCustomNamedCurves::GetNames() { return {"secp256k1"}; }

IX9ECParametersPtr TSecNamedCurves::GetByName(const std::string& name) {
    if (Upper(name) == "SECP256K1") return SecSecP256K1().Get(&BuildSec);
    return nullptr;
}

std::vector<std::string> TSecNamedCurves::GetNames() { return {"secp256k1"}; }
