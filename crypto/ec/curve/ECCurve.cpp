/*
 * Models an elliptic curve over a finite field, holding its field, coefficients a and b, order,
 * cofactor, coordinate system, endomorphism and scalar multiplier. TConfig takes a snapshot of
 * those settings from Configure, lets callers change them in chained calls, and then applies them
 * to a clone of the curve. Points are checked by curve identity before batch work such as lookup
 * tables, normalization and per-point precomputation. Encoded points are parsed by their prefix
 * byte and checked against the curve. FLock guards the multiplier and the precomputation tables.
 * TAbstractFpCurve adds the prime-field range check and square-root decompression.
 */
#include "crypto/ec/curve/ECCurve.h"

#include <string>

#include "crypto/ec/curve/FpCurve.h"
#include "crypto/ec/endo/ECEndomorphism.h"
#include "crypto/ec/multiplier/ECAlgorithms.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/hash/CryptoExceptions.h"

namespace {

// Used here only with n of 8 and 16, so 32 - n stays within 1..31.
uint32_t RotateLeft32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

// ---- TECCurve::TConfig ------------------------------------------------------------

TECCurve::TConfig::TConfig(const IECCurvePtr& outer, int32_t coord,
                           const std::shared_ptr<IECEndomorphism>& endomorphism,
                           const std::shared_ptr<IECMultiplier>& multiplier)
    : Fouter(outer), Fcoord(coord), Fendomorphism(endomorphism), Fmultiplier(multiplier) {}

// Each setter changes this config in place and returns the same object, so calls can be chained
// before CreateCurve; the outer curve is not touched.
IConfigPtr TECCurve::TConfig::SetCoordinateSystem(int32_t coord) {
    Fcoord = coord;
    return shared_from_this();
}

IConfigPtr TECCurve::TConfig::SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) {
    Fendomorphism = endomorphism;
    return shared_from_this();
}

IConfigPtr TECCurve::TConfig::SetMultiplier(const std::shared_ptr<IECMultiplier>& multiplier) {
    Fmultiplier = multiplier;
    return shared_from_this();
}

// The coordinate system is checked before cloning. A clone that is the outer curve itself is
// refused, because setting its fields would change the original curve.
IECCurvePtr TECCurve::TConfig::CreateCurve() {
    if (!Fouter->SupportsCoordinateSystem(Fcoord))
        throw EInvalidOperationCryptoException("UnSupported Coordinate System");
    IECCurvePtr c = Fouter->CloneCurve();
    if (c == Fouter) throw EInvalidOperationCryptoException("Implementation returned Current Curve");
    c->SetCoord(Fcoord);
    c->SetEndomorphism(Fendomorphism);
    c->SetMultiplier(Fmultiplier);
    return c;
}

// ---- TECCurve -----------------------------------------------------------------------

TECCurve::TECCurve(const std::shared_ptr<IFiniteField>& field) : Fm_field(field) {}

TECCurve::~TECCurve() = default;

void TECCurve::SetCoord(int32_t coord) { Fm_coord = coord; }

void TECCurve::SetEndomorphism(const std::shared_ptr<IECEndomorphism>& endomorphism) { Fm_endomorphism = endomorphism; }

// Written under FLock because GetMultiplier may create and store a default multiplier at the same
// time.
void TECCurve::SetMultiplier(const std::shared_ptr<IECMultiplier>& multiplier) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    Fm_multiplier = multiplier;
}

std::shared_ptr<IFiniteField> TECCurve::GetField() const { return Fm_field; }

IECFieldElementPtr TECCurve::GetA() const { return Fm_a; }

IECFieldElementPtr TECCurve::GetB() const { return Fm_b; }

TBigInteger TECCurve::GetOrder() const { return Fm_order; }

TBigInteger TECCurve::GetCofactor() const { return Fm_cofactor; }

int32_t TECCurve::GetCoordinateSystem() const { return Fm_coord; }

// A GLV endomorphism, when one is set, gives a TGlvMultiplier bound to this curve; any other
// endomorphism, or none, gives a TWNafL2RMultiplier.
std::shared_ptr<IECMultiplier> TECCurve::CreateDefaultMultiplier() const {
    if (auto glv = std::dynamic_pointer_cast<IGlvEndomorphism>(Fm_endomorphism))
        return std::make_shared<TGlvMultiplier>(Self(), glv);
    return std::make_shared<TWNafL2RMultiplier>();
}

// Points are matched by curve object identity, not by Equals, so a point on an equal but separate
// curve object fails.
void TECCurve::CheckPoint(const IECPointPtr& point) const {
    if (!point || point->GetCurve().get() != static_cast<const IECCurve*>(this))
        throw EArgumentCryptoException("must be non-null and on this curve, \"point\"");
}

void TECCurve::CheckPoints(const TECPointArray& points) const {
    CheckPoints(points, 0, static_cast<int32_t>(points.size()));
}

// Null entries pass. The test off > count - len avoids the overflow that off + len could reach;
// e.g. count 5, off 3, len 3 gives 3 > 2 and raises.
void TECCurve::CheckPoints(const TECPointArray& points, int32_t off, int32_t len) const {
    // An empty array counts as missing, like a nil dynamic array.
    if (points.empty()) throw EArgumentNilCryptoException("points");
    const int32_t count = static_cast<int32_t>(points.size());
    if (off < 0 || len < 0 || off > count - len)
        throw EArgumentCryptoException("Invalid Range Specified\", \"points\"");
    for (int32_t i = 0; i < len; ++i) {
        const IECPointPtr& point = points[static_cast<size_t>(off + i)];
        if (point && point->GetCurve().get() != static_cast<const IECCurve*>(this))
            throw EArgumentCryptoException("Entries must be null or on this curve, \"points\"");
    }
}

// The settings are read under the lock. A multiplier not yet created stays null in the config.
IConfigPtr TECCurve::Configure() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return std::make_shared<TConfig>(Self(), Fm_coord, Fm_endomorphism, Fm_multiplier);
}

// CreatePoint does not check the curve equation; IsValid does, and a point that fails raises
// instead of being returned.
IECPointPtr TECCurve::ValidatePoint(const TBigInteger& x, const TBigInteger& y) const {
    IECPointPtr p = CreatePoint(x, y);
    if (!p->IsValid()) throw EArgumentCryptoException("Invalid Point Coordinates");
    return p;
}

IECPointPtr TECCurve::ValidatePoint(const TBigInteger& x, const TBigInteger& y, bool withCompression) const {
    IECPointPtr p = CreatePoint(x, y, withCompression);
    if (!p->IsValid()) throw EArgumentCryptoException("Invalid Point Coordinates");
    return p;
}

IECLookupTablePtr TECCurve::CreateCacheSafeLookupTable(const TECPointArray& points, int32_t off, int32_t len) const {
    // Range and curve of the entries are checked so that a bad range cannot read past
    // the array and a foreign or projective point cannot yield wrong table entries.
    CheckPoints(points, off, len);
    // FE is the byte length of one coordinate, rounded up: a 256-bit field gives 32 and a 521-bit
    // field gives 66. Each point fills two FE-byte slots, x then y.
    const int32_t FE = (GetFieldSize() + 7) / 8;
    TBytes table(static_cast<size_t>(len) * static_cast<size_t>(FE) * 2u, 0);
    size_t pos = 0;
    // Each value is right-aligned in its slot, so shorter values keep leading zero bytes; e.g.
    // with FE 32, a 31-byte value is written from pos + 1.
    auto put = [&](const TBytes& bytes) {
        // Minimal two's-complement form; a sign byte that makes it FE + 1 long is dropped.
        const size_t start = bytes.size() > static_cast<size_t>(FE) ? 1 : 0;
        const size_t length = bytes.size() - start;
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
                  table.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<size_t>(FE) - length));
        pos += static_cast<size_t>(FE);
    };
    for (int32_t i = 0; i < len; ++i) {
        const IECPointPtr& p = points[static_cast<size_t>(off + i)];
        // Infinity has no affine coordinates to store, so it is refused along with null entries.
        if (!p || p->GetIsInfinity()) throw EArgumentCryptoException("Entries must be finite points, \"points\"");
        p->CheckNormalized();
        put(p->RawXCoord()->ToBigInteger().ToByteArray());
        put(p->RawYCoord()->ToBigInteger().ToByteArray());
    }
    auto result = std::make_shared<TDefaultLookupTable>(Self(), table, len);
    // The local copy of the coordinate bytes is wiped once the table object has been built from
    // it.
    ZeroBytes(table);
    return result;
}

IECPointPtr TECCurve::CreatePoint(const TBigInteger& x, const TBigInteger& y) const { return CreatePoint(x, y, false); }

IECPointPtr TECCurve::CreatePoint(const TBigInteger& x, const TBigInteger& y, bool withCompression) const {
    // Both coordinates go through the curve's FromBigInteger and then into CreateRawPoint, with no
    // on-curve check.
    IECFieldElementPtr fy = FromBigInteger(y);
    IECFieldElementPtr fx = FromBigInteger(x);
    return CreateRawPoint(fx, fy, withCompression);
}

// Only affine is accepted here, and TConfig::CreateCurve refuses any system this returns false
// for.
bool TECCurve::SupportsCoordinateSystem(int32_t coord) const { return coord == COORD_AFFINE; }

// Looks up the named entry in the point's table under the curve lock; a point with no table, or no
// entry under that name, yields null.
std::shared_ptr<IPreCompInfo> TECCurve::GetPreCompInfo(const IECPointPtr& point, const std::string& name) const {
    CheckPoint(point);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TPreCompTable* table = point->GetpreCompTable();
    if (!table) return nullptr;
    auto it = table->find(name);
    return it == table->end() ? nullptr : it->second;
}

// Under FLock, creates the point's table on first use, passes any existing entry to the callback,
// and stores the result only when it is a different object. Two threads therefore cannot build
// separate tables or overwrite each other's entries.
std::shared_ptr<IPreCompInfo> TECCurve::Precompute(const IECPointPtr& point, const std::string& name,
                                                   const std::shared_ptr<IPreCompCallback>& callback) const {
    CheckPoint(point);
    std::lock_guard<std::recursive_mutex> guard(FLock);
    TPreCompTable* table = point->GetpreCompTable();
    if (!table) {
        auto fresh = std::make_unique<TPreCompTable>();
        fresh->reserve(4);
        table = fresh.get();
        point->SetpreCompTable(std::move(fresh));
    }
    std::shared_ptr<IPreCompInfo> existing;
    auto it = table->find(name);
    if (it != table->end()) existing = it->second;

    std::shared_ptr<IPreCompInfo> result = callback->Precompute(existing);
    if (result != existing) (*table)[name] = result;
    return result;
}

// Points already on this curve are returned as they are. Others are normalized and rebuilt here
// from their affine x and y, keeping the compression flag; infinity maps to this curve's infinity.
IECPointPtr TECCurve::ImportPoint(const IECPointPtr& p) const {
    if (p->GetCurve().get() == static_cast<const IECCurve*>(this)) return p;
    if (p->GetIsInfinity()) return GetInfinity();
    IECPointPtr normed = p->Normalize();
    return CreatePoint(normed->GetXCoord()->ToBigInteger(), normed->GetYCoord()->ToBigInteger(),
                       normed->GetIsCompressed());
}

void TECCurve::NormalizeAll(TECPointArray& points) const {
    NormalizeAll(points, 0, static_cast<int32_t>(points.size()), nullptr);
}

// Affine systems need no work and refuse an iso factor. Otherwise, Z is collected only from
// non-null points that are not yet normalized; when iso is given, every non-null point is taken.
// indices records where each collected point came from, so results go back to the right slots.
void TECCurve::NormalizeAll(TECPointArray& points, int32_t off, int32_t len, const IECFieldElementPtr& iso) const {
    CheckPoints(points, off, len);

    switch (GetCoordinateSystem()) {
        case COORD_AFFINE:
        case COORD_LAMBDA_AFFINE:
            if (iso) throw EArgumentCryptoException("not valid for affine coordinates, \"iso\"");
            return;
        default: break;
    }

    TECFieldElementArray zs(static_cast<size_t>(len));
    std::vector<int32_t> indices(static_cast<size_t>(len));
    int32_t count = 0;
    for (int32_t i = 0; i < len; ++i) {
        const IECPointPtr& p = points[static_cast<size_t>(off + i)];
        if (p && (iso || !p->IsNormalized())) {
            zs[static_cast<size_t>(count)] = p->GetZCoord(0);
            indices[static_cast<size_t>(count++)] = off + i;
        }
    }
    if (count == 0) return;

    // Batch inversion: the count Z values in zs are replaced by the values each point's Normalize
    // needs, at the cost of a single field inversion for the whole batch.
    TECAlgorithms::MontgomeryTrick(zs, 0, count, iso);

    for (int32_t j = 0; j < count; ++j) {
        const size_t index = static_cast<size_t>(indices[static_cast<size_t>(j)]);
        points[index] = points[index]->Normalize(zs[static_cast<size_t>(j)]);
    }
}

std::shared_ptr<IECEndomorphism> TECCurve::GetEndomorphism() const { return Fm_endomorphism; }

// The default multiplier is built on first request and kept, and the lock makes that creation
// happen once even with concurrent callers.
std::shared_ptr<IECMultiplier> TECCurve::GetMultiplier() const {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!Fm_multiplier) Fm_multiplier = CreateDefaultMultiplier();
    return Fm_multiplier;
}

// The prefix byte chooses the form: 0x00 is infinity in one byte, 0x02/0x03 is compressed, 0x04 is
// uncompressed and 0x06/0x07 is hybrid. For a 256-bit field, expectedLength is 32, so a compressed
// encoding is 33 bytes and the other two forms are 65.
IECPointPtr TECCurve::DecodePoint(const TBytes& encoded) const {
    if (encoded.empty()) throw EArgumentCryptoException("Empty Point Encoding, \"encoded\"");

    const int32_t expectedLength = (GetFieldSize() + 7) / 8;
    const int32_t size = static_cast<int32_t>(encoded.size());
    const uint8_t type = encoded[0];
    IECPointPtr p;

    switch (type) {
        case 0x00:
            if (size != 1) throw EArgumentCryptoException("Incorrect Length for infinity encoding\", \"encoded\"");
            p = GetInfinity();
            break;
        case 0x02:
        case 0x03: {
            if (size != expectedLength + 1)
                throw EArgumentCryptoException("Incorrect Length for Compressed Encoding\", \"encoded\"");
            // The y parity is the low bit of the prefix: 0 for 0x02 and 1 for 0x03.
            const int32_t yTilde = type & 1;
            const TBigInteger X = TBigInteger::Create(1, encoded, 1, expectedLength);
            p = DecompressPoint(yTilde, X);
            if (!p->ImplIsValid(true, true)) throw EArgumentCryptoException("Invalid Point");
            break;
        }
        case 0x04: {
            if (size != 2 * expectedLength + 1)
                throw EArgumentCryptoException("Incorrect Length for UnCompressed Encoding\", \"encoded\"");
            const TBigInteger X = TBigInteger::Create(1, encoded, 1, expectedLength);
            const TBigInteger Y = TBigInteger::Create(1, encoded, 1 + expectedLength, expectedLength);
            p = ValidatePoint(X, Y);
            break;
        }
        case 0x06:
        case 0x07: {
            if (size != 2 * expectedLength + 1)
                throw EArgumentCryptoException("Incorrect Length for Hybrid Encoding\", \"encoded\"");
            const TBigInteger X = TBigInteger::Create(1, encoded, 1, expectedLength);
            const TBigInteger Y = TBigInteger::Create(1, encoded, 1 + expectedLength, expectedLength);
            // The hybrid form repeats the y parity in its prefix: 0x07 requires an odd Y and 0x06
            // an even Y.
            if (Y.TestBit(0) != (type == 0x07))
                throw EArgumentCryptoException("Inconsistent Y Coordinate in Hybrid Encoding\", \"encoded\"");
            p = ValidatePoint(X, Y);
            break;
        }
        default: throw EFormatCryptoException("Invalid Point Encoding " + std::to_string(static_cast<unsigned>(type)));
    }

    // Only the one-byte 0x00 form may decode to infinity; any other prefix that yields it is
    // refused.
    if (type != 0x00 && p->GetIsInfinity()) throw EArgumentCryptoException("Invalid Infinity Encoding, \"encoded\"");
    return p;
}

// Curves are equal when their field, a and b match as integers; order, cofactor and coordinate
// system are not compared.
bool TECCurve::Equals(const IECCurvePtr& other) const {
    if (other.get() == static_cast<const IECCurve*>(this)) return true;
    if (!other) return false;
    return Fm_field->Equals(other->GetField()) && Fm_a->ToBigInteger().Equals(other->GetA()->ToBigInteger()) &&
           Fm_b->ToBigInteger().Equals(other->GetB()->ToBigInteger());
}

// The hashes of a and b are rotated by different amounts, so swapping a and b changes the result.
int32_t TECCurve::GetHashCode() const {
    const uint32_t hf = static_cast<uint32_t>(Fm_field->GetHashCode());
    const uint32_t ha = static_cast<uint32_t>(Fm_a->ToBigInteger().GetHashCode());
    const uint32_t hb = static_cast<uint32_t>(Fm_b->ToBigInteger().GetHashCode());
    return static_cast<int32_t>(hf ^ RotateLeft32(ha, 8) ^ RotateLeft32(hb, 16));
}

// ---- TAbstractFpCurve ---------------------------------------------------------------

TAbstractFpCurve::TAbstractFpCurve(const TBigInteger& q) : TECCurve(TFiniteFields::GetPrimeField(q)) {}

// A valid element is initialised and lies in [0, q), where q is the characteristic; an
// uninitialised value, which would otherwise act as zero, is refused.
bool TAbstractFpCurve::IsValidFieldElement(const TBigInteger& x) const {
    return x.GetIsInitialized() && x.GetSignValue() >= 0 && x.CompareTo(GetField()->GetCharacteristic()) < 0;
}

// Solves y^2 = x^3 + a x + b, with rhs computed as ((x^2 + a) * x) + b; when no square root
// exists, X is not on the curve. The root is negated when its low bit differs from yTilde, because
// for an odd prime y and q - y differ in parity. For example, yTilde 1 and an even root gives q -
// y, which is odd.
IECPointPtr TAbstractFpCurve::DecompressPoint(int32_t yTilde, const TBigInteger& X1) const {
    IECFieldElementPtr x = FromBigInteger(X1);
    IECFieldElementPtr rhs = x->Square()->Add(Fm_a)->Multiply(x)->Add(Fm_b);
    IECFieldElementPtr y = rhs->Sqrt();
    if (!y) throw EArgumentCryptoException("Invalid Point Compression");
    if (y->TestBitZero() != (yTilde == 1)) y = y->Negate();
    return CreateRawPoint(x, y, true);
}
