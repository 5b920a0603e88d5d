// Curve and point framework: validity cache, normal form, batch normalisation,
// precomputation records under the curve lock, configuration, equality, lookup
// tables, ownership.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>

#include "EcTestUtil.h"
#include "crypto/ec/multiplier/ECMultiplier.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/ec/secp256k1/SecP256K1Curve.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace ectest;

namespace {

// A point that counts its curve-equation and order checks.
class CountingPoint : public TFpPoint {
public:
    using TFpPoint::TFpPoint;
    bool SatisfiesCurveEquation() const override {
        ++equationChecks;
        return TFpPoint::SatisfiesCurveEquation();
    }
    bool SatisfiesOrder() const override {
        ++orderChecks;
        return TFpPoint::SatisfiesOrder();
    }
    mutable int equationChecks = 0;
    mutable int orderChecks = 0;
};

// A curve whose clone is itself (a faulty implementation).
class SelfCloningCurve : public TFpCurve {
public:
    using TFpCurve::TFpCurve;
    IECCurvePtr CloneCurve() const override { return Self(); }
};

class RecordInfo : public IPreCompInfo {
public:
    explicit RecordInfo(int v) : value(v) {}
    int value;
};

class FnCallback : public IPreCompCallback {
public:
    explicit FnCallback(std::function<std::shared_ptr<IPreCompInfo>(const std::shared_ptr<IPreCompInfo>&)> f)
        : f_(std::move(f)) {}
    std::shared_ptr<IPreCompInfo> Precompute(const std::shared_ptr<IPreCompInfo>& existing) override {
        return f_(existing);
    }

private:
    std::function<std::shared_ptr<IPreCompInfo>(const std::shared_ptr<IPreCompInfo>&)> f_;
};

class FakeMultiplier : public IECMultiplier {
public:
    IECPointPtr Multiply(const IECPointPtr& p, const TBigInteger&) override { return p; }
};

struct Fixture : testing::Test {
    std::shared_ptr<TFpCurve> curve = MakeCurve(Secp256k1());
    IECPointPtr G = Generator(curve, Secp256k1());
};

using Validity = Fixture;

// Wraps G's own coordinates in the counting type so validity work becomes visible. IsValidPartial
// runs only the equation check. IsValid then adds just the order check and reuses the cached
// equation result, so later calls of either run nothing.
TEST_F(Validity, ChecksRunOnceAndResultIsCached) {
    auto p = std::make_shared<CountingPoint>(curve, G->RawXCoord(), G->RawYCoord(), G->GetZCoords(), false);
    EXPECT_TRUE(p->IsValidPartial());
    EXPECT_EQ(p->equationChecks, 1);
    EXPECT_EQ(p->orderChecks, 0);
    EXPECT_TRUE(p->IsValid());
    EXPECT_EQ(p->equationChecks, 1);
    EXPECT_EQ(p->orderChecks, 1);
    EXPECT_TRUE(p->IsValid());
    EXPECT_TRUE(p->IsValidPartial());
    EXPECT_EQ(p->equationChecks, 1);
    EXPECT_EQ(p->orderChecks, 1);

    // The cached outcome is kept as a precomputation record named "ec_validity" on the point and
    // is read back through the curve.
    auto record = std::dynamic_pointer_cast<IValidityPreCompInfo>(curve->GetPreCompInfo(p, "ec_validity"));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->HasFailed());
    EXPECT_TRUE(record->HasCurveEquationPassed());
    EXPECT_TRUE(record->HasOrderPassed());
}

// Y + 1 puts the point off the curve. Once the equation check fails, the order check is never run,
// and the stored failure answers all later calls, so three calls leave the equation count at 1 and
// the order count at 0.
TEST_F(Validity, FailureIsRemembered) {
    IECFieldElementPtr y = G->RawYCoord()->AddOne();
    auto p = std::make_shared<CountingPoint>(curve, G->RawXCoord(), y, G->GetZCoords(), false);
    EXPECT_FALSE(p->IsValid());
    EXPECT_FALSE(p->IsValid());
    EXPECT_FALSE(p->IsValidPartial());
    EXPECT_EQ(p->equationChecks, 1);
    EXPECT_EQ(p->orderChecks, 0);
    auto record = std::dynamic_pointer_cast<IValidityPreCompInfo>(curve->GetPreCompInfo(p, "ec_validity"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->HasFailed());

    // A point built off the curve fails; a projective point on the curve passes.
    EXPECT_FALSE(curve->CreateRawPoint(G->RawXCoord(), y, false)->IsValid());
    // 2G has a Z other than one, so this shows the equation check accepts a projective point
    // without normalising it first.
    EXPECT_TRUE(G->Twice()->IsValid());
    EXPECT_TRUE(curve->GetInfinity()->IsValid());
}

// ValidatePoint builds a point from integer coordinates and throws if it is off the curve; its
// third argument sets the compressed flag carried by the result.
TEST_F(Validity, ValidatePointAndCreatePoint) {
    const TBigInteger x = Hex(Secp256k1().gx), y = Hex(Secp256k1().gy);
    IECPointPtr p = curve->ValidatePoint(x, y, true);
    EXPECT_TRUE(p->GetIsCompressed());
    EXPECT_TRUE(p->Equals(G));
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->ValidatePoint(x, y.Add(TBigInteger::One())); }),
              "Invalid Point Coordinates");
    // The prime p is outside the field range, so CreatePoint refuses it while building the x
    // element, before any curve check. Below, IsValidFieldElement also rejects p, -1 and a
    // default-constructed integer.
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->CreatePoint(Hex(Secp256k1().p), y); }),
              "Value Invalid in Fp Field Element, \" x \"");
    EXPECT_TRUE(curve->IsValidFieldElement(x));
    EXPECT_FALSE(curve->IsValidFieldElement(Hex(Secp256k1().p)));
    EXPECT_FALSE(curve->IsValidFieldElement(TBigInteger::ValueOf(-1)));
    EXPECT_FALSE(curve->IsValidFieldElement(TBigInteger()));
}

using NormalForm = Fixture;

// J = 2G is projective, so the affine accessors and the compression bit all throw until the point
// is normalised.
TEST_F(NormalForm, AffineCoordinatesNeedNormalForm) {
    IECPointPtr J = G->Twice();
    ASSERT_FALSE(J->IsNormalized());
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { J->GetAffineXCoord(); }), "Point not in Normal Form");
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { J->GetAffineYCoord(); }), "Point not in Normal Form");
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { J->GetCompressionYTilde(); }),
              "Point not in Normal Form");

    IECPointPtr N = J->Normalize();
    IECFieldElementPtr z = J->GetZCoord(0);
    // The affine values are rebuilt from J's raw values as X/Z^2 and Y/Z^3, which checks that
    // Normalize divides by those powers of Z.
    EXPECT_TRUE(N->GetAffineXCoord()->Equals(J->RawXCoord()->Divide(z->Square())));
    EXPECT_TRUE(N->GetAffineYCoord()->Equals(J->RawYCoord()->Divide(z->Square()->Multiply(z))));
    EXPECT_TRUE(N->GetZCoord(0)->GetIsOne());
    EXPECT_EQ(N->GetZCoords().size(), 2u);  // [1, a] in the Jacobian-modified system
    // Normalize on a point that is already normal, on G and on infinity returns the very same
    // object rather than a copy.
    EXPECT_EQ(N->Normalize().get(), N.get());
    EXPECT_EQ(G->Normalize().get(), G.get());
    IECPointPtr inf = curve->GetInfinity();
    EXPECT_EQ(inf->Normalize().get(), inf.get());
    // GetZCoord answers null, not an exception, for an index outside the stored Z array.
    EXPECT_EQ(J->GetZCoord(-1), nullptr);
    EXPECT_EQ(J->GetZCoord(2), nullptr);

    // Detached copy: no curve, same affine point.
    IECPointPtr d = J->GetDetachedPoint();
    // A detached copy has no curve and reports system 0, yet it compares equal to projective J in
    // both directions.
    EXPECT_EQ(d->GetCurve(), nullptr);
    EXPECT_EQ(d->GetCurveCoordinateSystem(), 0);
    EXPECT_TRUE(d->Equals(J));
    EXPECT_TRUE(J->Equals(d));
}

// Each Scale operation multiplies one raw coordinate by s and may negate the other. Only raw
// coordinates are compared, so no normalisation takes part. On infinity the operation returns the
// same object.
TEST_F(NormalForm, ScalingOperations) {
    IECFieldElementPtr s = curve->FromBigInteger(TBigInteger::ValueOf(5));
    IECFieldElementPtr X = G->RawXCoord(), Y = G->RawYCoord();
    auto check = [&](const IECPointPtr& p, const IECFieldElementPtr& x, const IECFieldElementPtr& y) {
        EXPECT_TRUE(p->RawXCoord()->Equals(x));
        EXPECT_TRUE(p->RawYCoord()->Equals(y));
    };
    check(G->ScaleX(s), X->Multiply(s), Y);
    check(G->ScaleY(s), X, Y->Multiply(s));
    check(G->ScaleXNegateY(s), X->Multiply(s), Y->Negate());
    check(G->ScaleYNegateX(s), X->Negate(), Y->Multiply(s));
    IECPointPtr inf = curve->GetInfinity();
    EXPECT_EQ(inf->ScaleX(s).get(), inf.get());
}

// Affine points carry no Z values, so Normalize with an explicit scale factor has nothing to
// rescale and throws.
TEST_F(NormalForm, AffineCurveRejectsProjectiveNormalisation) {
    IECCurvePtr affine = MakeCurve(Secp256k1(), COORD_AFFINE);
    IECPointPtr g = Generator(affine, Secp256k1());
    EXPECT_TRUE(g->GetZCoords().empty());
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { g->Normalize(g->RawXCoord()); }),
              "Not a Projective Coordinate System");
}

using NormalizeAll = Fixture;

// NormalizeAll works in place. A null entry stays null, an entry that is already normal keeps its
// identity, and a projective entry is replaced by a normal copy equal to the original.
TEST_F(NormalizeAll, MixedArrayWithOneBatch) {
    IECPointPtr affine = G;
    IECPointPtr jac = G->ThreeTimes();
    TECPointArray points{nullptr, affine, jac};
    curve->NormalizeAll(points);
    EXPECT_EQ(points[0], nullptr);
    EXPECT_EQ(points[1].get(), affine.get());
    EXPECT_TRUE(points[2]->GetZCoord(0)->GetIsOne());
    EXPECT_TRUE(points[2]->Equals(jac));

    // Many projective points at once agree with one-by-one normalisation.
    TECPointArray many;
    // TwicePlus(G) gives 2*acc + G, so acc runs 3G, 7G, 15G, ..., (2^(i+2) - 1)G, ending at 1023G
    // after nine steps: all distinct projective points.
    IECPointPtr acc = G;
    for (int i = 0; i < 9; ++i) {
        acc = acc->TwicePlus(G);
        many.push_back(acc);
    }
    // batch copies only the pointer array. NormalizeAll swaps entries of batch, so many keeps the
    // projective originals for the one-by-one check.
    TECPointArray batch = many;
    curve->NormalizeAll(batch);
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(batch[i]->GetEncoded(false), many[i]->Normalize()->GetEncoded(false));
}

// With an iso factor every entry is rescaled, including G, which is already normal. Each affine x
// ends up divided by iso^2 and y by iso^3; with iso = 7 that is x/49 and y/343.
TEST_F(NormalizeAll, IsoScalesEveryPoint) {
    IECFieldElementPtr iso = curve->FromBigInteger(TBigInteger::ValueOf(7));
    TECPointArray points{G, G->Twice()};
    const TECPointArray original = points;
    curve->NormalizeAll(points, 0, 2, iso);
    for (size_t i = 0; i < points.size(); ++i) {
        IECPointPtr n = original[i]->Normalize();
        EXPECT_TRUE(points[i]->GetZCoord(0)->GetIsOne());
        EXPECT_TRUE(points[i]->GetAffineXCoord()->Equals(n->GetAffineXCoord()->Divide(iso->Square())));
        EXPECT_TRUE(points[i]->GetAffineYCoord()->Equals(n->GetAffineYCoord()->Divide(iso->Square()->Multiply(iso))));
    }
}

// Offset and count must fit inside the array: offset 1 with count 2 runs past two entries, and a
// negative offset or count is refused. An empty array gives the nil-argument error instead of a
// range error.
TEST_F(NormalizeAll, ArgumentErrors) {
    TECPointArray points{G, G->Twice()};
    const std::string range = "Invalid Range Specified\", \"points\"";
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->NormalizeAll(points, 1, 2, nullptr); }), range);
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->NormalizeAll(points, -1, 1, nullptr); }), range);
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->NormalizeAll(points, 0, -1, nullptr); }), range);
    TECPointArray empty;
    EXPECT_EQ(MessageOf<EArgumentNilCryptoException>([&] { curve->NormalizeAll(empty); }), "points");

    auto other = MakeCurve(Secp256k1());
    // The second entry comes from an equal but separate curve object. Membership is judged by
    // object, so the mix is refused.
    TECPointArray mixed{G, Generator(other, Secp256k1())->Twice()};
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->NormalizeAll(mixed); }),
              "Entries must be null or on this curve, \"points\"");

    IECCurvePtr affine = MakeCurve(Secp256k1(), COORD_AFFINE);
    TECPointArray affinePoints{Generator(affine, Secp256k1())};
    // On an affine curve plain NormalizeAll succeeds with nothing to do, but any iso factor is
    // refused.
    EXPECT_NO_THROW(affine->NormalizeAll(affinePoints));
    EXPECT_EQ(MessageOf<EArgumentCryptoException>(
                  [&] { affine->NormalizeAll(affinePoints, 0, 1, affine->FromBigInteger(TBigInteger::Two())); }),
              "not valid for affine coordinates, \"iso\"");
}

using PrecomputeRecords = Fixture;

// Precompute hands the callback the record now stored under the name, or null. It stores the
// result only when that is a new record, so handing back the existing one, even null, changes
// nothing. It returns the record now in force.
TEST_F(PrecomputeRecords, StoresOnlyNewRecordsAndSeesEarlierOnes) {
    IECPointPtr p = G->Twice();
    EXPECT_EQ(curve->GetPreCompInfo(p, "ec_wnaf"), nullptr);

    // Returning the existing record (none) stores nothing.
    curve->Precompute(p, "ec_wnaf", std::make_shared<FnCallback>([](const auto& existing) { return existing; }));
    EXPECT_EQ(curve->GetPreCompInfo(p, "ec_wnaf"), nullptr);

    auto first = curve->Precompute(p, "ec_wnaf", std::make_shared<FnCallback>([](const auto& existing) {
                                       EXPECT_EQ(existing, nullptr);
                                       return std::make_shared<RecordInfo>(1);
                                   }));
    std::shared_ptr<IPreCompInfo> seen;
    // This callback sees first as the existing record, which shows that a stored record reaches
    // later callbacks.
    auto second = curve->Precompute(p, "ec_wnaf", std::make_shared<FnCallback>([&](const auto& existing) {
                                        seen = existing;
                                        return existing;
                                    }));
    EXPECT_EQ(seen.get(), first.get());
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(curve->GetPreCompInfo(p, "ec_wnaf").get(), first.get());
    // Names are independent.
    EXPECT_EQ(curve->GetPreCompInfo(p, "ec_fixed_point"), nullptr);

    // A replacing record wins.
    auto third = curve->Precompute(
        p, "ec_wnaf", std::make_shared<FnCallback>([](const auto&) { return std::make_shared<RecordInfo>(3); }));
    EXPECT_EQ(curve->GetPreCompInfo(p, "ec_wnaf").get(), third.get());
}

// An exception from the callback propagates out of Precompute, stores no record, and must not
// leave the curve lock held.
TEST_F(PrecomputeRecords, ThrowingCallbackStoresNothingAndReleasesTheLock) {
    IECPointPtr p = G->Twice();
    EXPECT_THROW(
        curve->Precompute(p, "ec_endo", std::make_shared<FnCallback>([](const auto&) -> std::shared_ptr<IPreCompInfo> {
                              throw std::runtime_error("boom");
                          })),
        std::runtime_error);
    EXPECT_EQ(curve->GetPreCompInfo(p, "ec_endo"), nullptr);

    // Another thread can take the lock afterwards.
    std::atomic<bool> done{false};
    // If the throw had left the lock held by the main thread, this thread would wait on it and
    // join would not return.
    std::thread t([&] {
        curve->Precompute(p, "ec_endo",
                          std::make_shared<FnCallback>([](const auto&) { return std::make_shared<RecordInfo>(5); }));
        done = true;
    });
    t.join();
    EXPECT_TRUE(done);
    EXPECT_NE(curve->GetPreCompInfo(p, "ec_endo"), nullptr);
}

// The callback reads a record, validates the point (which stores its own record) and fetches the
// multiplier. All of this reenters the curve while Precompute runs the callback under its lock, so
// the test finishes only if the same thread may take that lock again.
TEST_F(PrecomputeRecords, LockIsRecursiveAndSerialisesThreads) {
    IECPointPtr p = G->Twice();
    // Nested use of the curve inside a callback does not deadlock.
    curve->Precompute(p, "ec_fixed_point", std::make_shared<FnCallback>([&](const auto&) {
                          EXPECT_EQ(curve->GetPreCompInfo(p, "ec_fixed_point"), nullptr);
                          EXPECT_TRUE(p->IsValid());
                          curve->GetMultiplier();
                          return std::make_shared<RecordInfo>(1);
                      }));

    // Concurrent builders: the callback runs under the lock, so exactly one builds.
    std::atomic<int> builds{0};
    // inside counts callbacks running at the same moment. Seeing anything but 1 on entry means two
    // callbacks overlapped.
    std::atomic<int> inside{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            curve->Precompute(p, "ec_wtnaf",
                              std::make_shared<FnCallback>([&](const auto& existing) -> std::shared_ptr<IPreCompInfo> {
                                  EXPECT_EQ(++inside, 1);
                                  std::shared_ptr<IPreCompInfo> r = existing;
                                  if (!r) {
                                      ++builds;
                                      // The sleep widens the window in which a second,
                                      // unserialised thread would also find no record and build
                                      // one too.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                      r = std::make_shared<RecordInfo>(9);
                                  }
                                  --inside;
                                  return r;
                              }));
        });
    }
    for (auto& t : threads) t.join();
    // Only the first thread to hold the lock sees null. The other three get the stored record as
    // existing and return it unchanged.
    EXPECT_EQ(builds.load(), 1);
}

// CheckPoint tests curve identity, not equality. A point on twin is refused just like null, and so
// is a record lookup for it. ImportPoint rebinds the point to this curve, after which the check
// passes. CheckPoints refuses an empty array but accepts null entries.
TEST_F(PrecomputeRecords, CheckPointNeedsTheVeryCurveObject) {
    auto twin = MakeCurve(Secp256k1());
    ASSERT_TRUE(curve->Equals(twin));
    IECPointPtr foreign = Generator(twin, Secp256k1());
    const std::string msg = "must be non-null and on this curve, \"point\"";
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->CheckPoint(foreign); }), msg);
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->CheckPoint(nullptr); }), msg);
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->GetPreCompInfo(foreign, "ec_validity"); }), msg);
    EXPECT_NO_THROW(curve->CheckPoint(curve->ImportPoint(foreign)));
    EXPECT_EQ(MessageOf<EArgumentNilCryptoException>([&] { curve->CheckPoints(TECPointArray{}); }), "points");
    EXPECT_NO_THROW(curve->CheckPoints(TECPointArray{nullptr, G}));
}

using Configuration = Fixture;

// For each of the codes 0, 1, 2 and 4, Configure()->CreateCurve() gives a new object that equals
// the original and uses the requested system. For the other codes tried below, CreateCurve throws.
TEST_F(Configuration, CreatesConfiguredClones) {
    for (int32_t coord : {0, 1, 2, 4}) {
        IECCurvePtr c = curve->Configure()->SetCoordinateSystem(coord)->CreateCurve();
        EXPECT_NE(c.get(), curve.get());
        EXPECT_EQ(c->GetCoordinateSystem(), coord);
        EXPECT_TRUE(c->Equals(curve));
        EXPECT_TRUE(curve->SupportsCoordinateSystem(coord));
        // The clone keeps the folding residue of its prime.
        auto fe = std::dynamic_pointer_cast<TFpFieldElement>(c->FromBigInteger(TBigInteger::One()));
        ASSERT_TRUE(fe);
        EXPECT_EQ(fe->GetR().ToString(10), "4294968273");
    }
    for (int32_t coord : {3, 5, 6, 7, -1, 8}) {
        EXPECT_FALSE(curve->SupportsCoordinateSystem(coord));
        EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>(
                      [&] { curve->Configure()->SetCoordinateSystem(coord)->CreateCurve(); }),
                  "UnSupported Coordinate System")
            << coord;
    }

    // Its CloneCurve hands back itself, so CreateCurve must notice that the result is the same
    // object and throw instead of returning it.
    auto selfCloning =
        std::make_shared<SelfCloningCurve>(Hex(Secp256k1().p), TBigInteger::Zero(), TBigInteger::ValueOf(7));
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { selfCloning->Configure()->CreateCurve(); }),
              "Implementation returned Current Curve");
}

// A multiplier set through Configure reaches the new curve as the same object, and no endomorphism
// is set. Without one, GetMultiplier makes a default once and returns that same object on later
// calls.
TEST_F(Configuration, MultiplierIsCarriedOrMadeOnce) {
    auto fake = std::make_shared<FakeMultiplier>();
    IECCurvePtr c = curve->Configure()->SetMultiplier(fake)->CreateCurve();
    EXPECT_EQ(c->GetMultiplier().get(), fake.get());
    EXPECT_EQ(c->GetEndomorphism(), nullptr);

    auto m1 = curve->GetMultiplier();
    auto m2 = curve->GetMultiplier();
    EXPECT_EQ(m1.get(), m2.get());
    EXPECT_TRUE(std::dynamic_pointer_cast<TWNafL2RMultiplier>(m1));
}

// SetCoord changes the system of an existing clone directly, without Configure's check. Code 7 is
// refused at point creation. Code 6 creates points but refuses validity and doubling. Code 3
// creates points with three Z values but refuses addition and TimesPow2.
TEST_F(Configuration, UnknownAndUnsupportedSystemsOnPoints) {
    IECCurvePtr c = curve->CloneCurve();
    c->SetCoord(7);
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { c->CreatePoint(Hex(Secp256k1().gx), Hex(Secp256k1().gy)); }),
              "Unknown Coordinate System");
    c->SetCoord(6);
    IECPointPtr p = c->CreatePoint(Hex(Secp256k1().gx), Hex(Secp256k1().gy));
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { p->IsValid(); }), "UnSupported Coordinate System");
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { p->Twice(); }), "UnSupported Coordinate System");
    c->SetCoord(3);
    IECPointPtr q = c->CreatePoint(Hex(Secp256k1().gx), Hex(Secp256k1().gy));
    EXPECT_EQ(q->GetZCoords().size(), 3u);
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { q->Add(q->Negate()); }),
              "UnSupported Coordinate System");
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { q->TimesPow2(3); }), "UnSupported Coordinate System");

    // A point needs both coordinates or neither, so an x with a null y is refused at construction.
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { TFpPoint(curve, G->RawXCoord(), nullptr); }),
              "Exactly one of the Field Elements is Nil");
}

using Equality = Fixture;

// Equality compares the affine point, so projective J and its normal form agree both ways and give
// the same hash code.
TEST_F(Equality, AcrossFormsAndCurveObjects) {
    IECPointPtr J = G->Twice();
    IECPointPtr N = J->Normalize();
    EXPECT_TRUE(J->Equals(N));
    EXPECT_TRUE(N->Equals(J));
    EXPECT_EQ(J->GetHashCode(), N->GetHashCode());
    EXPECT_FALSE(J->Equals(G));
    EXPECT_FALSE(J->Equals(nullptr));

    auto twin = MakeCurve(Secp256k1());
    IECPointPtr G2 = Generator(twin, Secp256k1());
    // 2*G2 - G2 on twin equals G on curve, so points of equal curves compare equal across curve
    // objects, and so do their infinities.
    EXPECT_TRUE(G->Equals(G2->Twice()->Subtract(G2)));
    EXPECT_TRUE(curve->GetInfinity()->Equals(twin->GetInfinity()));
    EXPECT_FALSE(curve->GetInfinity()->Equals(G));

    // Points of unequal curves are never equal.
    auto p256 = MakeCurve(P256());
    EXPECT_FALSE(curve->Equals(p256));
    EXPECT_FALSE(curve->GetInfinity()->Equals(p256->GetInfinity()));
    // Equal curve objects give equal hash codes, which cross-object equality requires.
    EXPECT_EQ(curve->GetHashCode(), twin->GetHashCode());

    // Import into a Jacobian curve carries the projective values across.
    IECCurvePtr jacobian = MakeCurve(Secp256k1(), COORD_JACOBIAN);
    // Import into a Jacobian curve keeps J's Z value instead of normalising and binds the copy to
    // the target curve. Importing onto the point's own curve returns the same object, and infinity
    // maps to the target's infinity.
    IECPointPtr imported = jacobian->ImportPoint(J);
    EXPECT_EQ(imported->GetCurve().get(), jacobian.get());
    EXPECT_TRUE(imported->GetZCoord(0)->Equals(J->GetZCoord(0)));
    EXPECT_TRUE(imported->Equals(J));
    EXPECT_EQ(curve->ImportPoint(G).get(), G.get());
    EXPECT_TRUE(jacobian->ImportPoint(curve->GetInfinity())->GetIsInfinity());
}

// ToString prints raw values in hex: infinity as INF, affine points as (x,y), and Jacobian points
// as (x,y,z), where a fresh generator has z = 1.
TEST_F(Equality, TextForm) {
    EXPECT_EQ(curve->GetInfinity()->ToString(), "INF");
    IECCurvePtr affine = MakeCurve(Secp256k1(), COORD_AFFINE);
    TBigInteger gx = Hex(Secp256k1().gx), gy = Hex(Secp256k1().gy);
    EXPECT_EQ(Generator(affine, Secp256k1())->ToString(), "(" + gx.ToString(16) + "," + gy.ToString(16) + ")");
    IECCurvePtr jacobian = MakeCurve(Secp256k1(), COORD_JACOBIAN);
    EXPECT_EQ(Generator(jacobian, Secp256k1())->ToString(),
              "(" + gx.ToString(16) + "," + gy.ToString(16) + "," + TBigInteger::One().ToString(16) + ")");
}

using LookupTable = Fixture;

TEST_F(LookupTable, LookupEqualsLookupVarAndTheSourcePoints) {
    for (const CurveConsts* c : {&Secp256k1(), &P256()}) {
        auto cur = MakeCurve(*c);
        TECPointArray points;
        IECPointPtr acc = Generator(cur, *c);
        bool highBit = false, leadingZero = false;
        // The loop stops after 40 steps, or earlier once it holds at least 16 points and has met
        // both an X whose first encoded byte has the top bit set and one whose first byte is zero.
        for (int i = 0; i < 40 && !(highBit && leadingZero && points.size() >= 16); ++i) {
            IECPointPtr n = acc->Normalize();
            const TBytes x = n->RawXCoord()->GetEncoded();
            highBit |= (x[0] & 0x80) != 0;
            leadingZero |= x[0] == 0;
            points.push_back(n);
            // The next acc is 2(acc + G): G, 4G, 10G, 22G, and so on, giving distinct multiples to
            // fill the table.
            acc = acc->Add(Generator(cur, *c))->Twice();
        }
        // Make sure a point with the top bit of X set and one with X < 2^248 are in.
        if (!leadingZero) {
            // If no leading zero byte turned up, multiples k = 3, 4, ... are taken through Ossl's
            // MulG until byte 1 of the returned encoding is zero, and that encoding is decoded
            // onto this curve.
            Ossl ossl(c->nid);
            for (TBigInteger k = TBigInteger::ValueOf(3);; k = k.Add(TBigInteger::One())) {
                TBytes e = ossl.MulG(k);
                if (e[1] == 0) {
                    points.push_back(cur->DecodePoint(e));
                    break;
                }
            }
        }
        // Only the top-bit case is asserted here; the zero-byte case is guaranteed by the search
        // above.
        ASSERT_TRUE(highBit);
        auto table = cur->CreateCacheSafeLookupTable(points, 0, static_cast<int32_t>(points.size()));
        ASSERT_EQ(table->GetSize(), static_cast<int32_t>(points.size()));
        for (int32_t i = 0; i < table->GetSize(); ++i) {
            IECPointPtr a = table->Lookup(i);
            IECPointPtr b = table->LookupVar(i);
            EXPECT_EQ(a->GetEncoded(false), points[static_cast<size_t>(i)]->GetEncoded(false)) << i;
            EXPECT_EQ(b->GetEncoded(false), points[static_cast<size_t>(i)]->GetEncoded(false)) << i;
            // Lookup yields normalised points whose Z values are 1 and the curve's a, uncompressed
            // and bound to the table's curve.
            EXPECT_TRUE(a->GetZCoord(0)->GetIsOne());
            EXPECT_TRUE(a->GetZCoord(1)->Equals(cur->GetA()));
            EXPECT_FALSE(a->GetIsCompressed());
            EXPECT_EQ(a->GetCurve().get(), cur.get());
        }
        // An offset range.
        auto sub = cur->CreateCacheSafeLookupTable(points, 2, 3);
        EXPECT_TRUE(sub->Lookup(0)->Equals(points[2]));
        EXPECT_TRUE(sub->Lookup(2)->Equals(points[4]));
    }
}

// A point holds a strong reference to its curve. It keeps the curve alive and still does
// arithmetic after the local curve pointer is gone, and releasing the point frees the curve.
TEST(Ownership, PointsKeepTheirCurveAlive) {
    IECPointPtr p;
    std::weak_ptr<IECCurve> weak;
    {
        auto curve = MakeCurve(Secp256k1());
        weak = curve;
        p = Generator(curve, Secp256k1())->Twice();
    }
    EXPECT_FALSE(weak.expired());
    // Thirty-three bytes is the compressed length over a 32-byte field: one prefix byte plus X.
    EXPECT_EQ(p->ThreeTimes()->Normalize()->GetEncoded(true).size(), 33u);
    p.reset();
    EXPECT_TRUE(weak.expired());  // no cycle: the curve goes with its last point
}

// GetInfinity returns one shared object while a reference is held. A validity record and a
// multiplier are then created. After infinity and the curve pointer are dropped, g alone keeps the
// curve alive, and releasing g frees it.
TEST(Ownership, InfinityIsSharedWhileHeld) {
    auto curve = MakeCurve(P256());
    std::weak_ptr<IECCurve> weak = curve;
    IECPointPtr a = curve->GetInfinity();
    EXPECT_EQ(curve->GetInfinity().get(), a.get());
    EXPECT_EQ(a->GetCurve().get(), curve.get());
    // Records hung on points do not keep the curve alive in a cycle either.
    IECPointPtr g = Generator(curve, P256());
    EXPECT_TRUE(g->IsValid());
    curve->GetMultiplier();
    a.reset();
    curve.reset();
    EXPECT_FALSE(weak.expired());
    g.reset();
    EXPECT_TRUE(weak.expired());
}

}  // namespace

namespace {

// Lookup and LookupVar check the index against [0, size), so -1, 3 and 1000 all raise. Building a
// table needs a range inside the array, normalised entries and no infinity.
TEST(LookupTableGuards, BadIndicesAndEntriesRaise) {
    auto curve = MakeCurve(P256());
    IECPointPtr G = Generator(curve, P256());
    TECPointArray points{G, G->Twice()->Normalize(), G->ThreeTimes()->Normalize()};
    auto table = curve->CreateCacheSafeLookupTable(points, 0, 3);
    const std::string msg = "Lookup Index out of Range, \"index\"";
    for (int32_t bad : {-1, 3, 1000}) {
        EXPECT_EQ(MessageOf<EArgumentOutOfRangeCryptoException>([&] { table->Lookup(bad); }), msg) << bad;
        EXPECT_EQ(MessageOf<EArgumentOutOfRangeCryptoException>([&] { table->LookupVar(bad); }), msg) << bad;
    }
    // Offset 2 with count 2 ends at index 4, past the three entries.
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->CreateCacheSafeLookupTable(points, 2, 2); }),
              "Invalid Range Specified\", \"points\"");
    TECPointArray projective{G->Twice()};
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { curve->CreateCacheSafeLookupTable(projective, 0, 1); }),
              "Point not in Normal Form");
    TECPointArray withInfinity{G, curve->GetInfinity()};
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { curve->CreateCacheSafeLookupTable(withInfinity, 0, 2); }),
              "Entries must be finite points, \"points\"");
}

}  // namespace

namespace {

// A detached point keeps its coordinates, so encoding and negation work. Every operation that
// needs the curve throws the same message.
TEST(DetachedPoint, EncodesButDoesNoCurveArithmetic) {
    auto curve = MakeCurve(Secp256k1());
    IECPointPtr G = Generator(curve, Secp256k1());
    IECPointPtr d = G->Twice()->GetDetachedPoint();
    EXPECT_EQ(d->GetEncoded(false), G->Twice()->GetEncoded(false));
    EXPECT_EQ(d->GetEncoded(true), G->Twice()->GetEncoded(true));
    EXPECT_TRUE(d->Negate()->Equals(G->Twice()->Negate()));
    const std::string msg = "Detached Point has no Curve";
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { d->Twice(); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { d->Add(d); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { d->Add(d->Negate()); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { d->IsValid(); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { d->Multiply(TBigInteger::Two()); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperationCryptoException>([&] { d->ScaleX(G->RawXCoord()); }), msg);

    // A detached operand of a projective sum is refused instead of being read past its
    // (empty) Z array; on an affine curve it needs no Z and adds normally.
    for (int32_t coord : {COORD_HOMOGENEOUS, COORD_JACOBIAN, COORD_JACOBIAN_MODIFIED}) {
        SCOPED_TRACE(coord);
        // P = 2G on a projective curve of each system. The detached operand is checked for a Z
        // value before any sum formula reads it.
        IECPointPtr P = Generator(MakeCurve(Secp256k1(), coord), Secp256k1())->Twice();
        const std::string noZ = "Point has no Z Coordinate, \"b\"";
        EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { P->Add(d); }), noZ);
        EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { P->Subtract(d); }), noZ);
        EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { P->TwicePlus(d); }), noZ);
    }
    IECCurvePtr affine = MakeCurve(Secp256k1(), COORD_AFFINE);
    IECPointPtr A = Generator(affine, Secp256k1());
    // An affine sum needs no Z, so G plus the detached 2G gives 3G.
    EXPECT_EQ(A->Add(d)->GetEncoded(false), A->ThreeTimes()->GetEncoded(false));
}

}  // namespace

namespace {

// A prime-field element that counts inversions made from it or its products.
class CountingFe : public TFpFieldElement {
public:
    using TFpFieldElement::TFpFieldElement;
    static inline int inversions = 0;
    // Wrap rebuilds e as a counting element over modulus q from its integer value, so the counting
    // type survives arithmetic.
    static IECFieldElementPtr Wrap(const IECFieldElementPtr& e, const TBigInteger& q) {
        return std::make_shared<CountingFe>(q, e->ToBigInteger());
    }
    // Multiply and Square rewrap their results, so an inversion of any product built from a
    // wrapped Z is still counted.
    IECFieldElementPtr Multiply(const IECFieldElementPtr& b) const override {
        return Wrap(TFpFieldElement::Multiply(b), GetQ());
    }
    IECFieldElementPtr Square() const override { return Wrap(TFpFieldElement::Square(), GetQ()); }
    // The counter is static and shared by all wrapped elements; the test resets it before each
    // NormalizeAll.
    IECFieldElementPtr Invert() const override {
        ++inversions;
        return Wrap(TFpFieldElement::Invert(), GetQ());
    }
};

// For each projective system, three points with counting Z values are normalised together. A count
// of exactly 1 shows that one inversion serves the whole range rather than one per point.
TEST(NormalizeAllBatch, OneInversionForTheWholeRange) {
    for (int32_t coord : {COORD_HOMOGENEOUS, COORD_JACOBIAN, COORD_JACOBIAN_MODIFIED}) {
        SCOPED_TRACE(coord);
        IECCurvePtr curve = MakeCurve(P256(), coord);
        IECPointPtr G = Generator(curve, P256());
        const TBigInteger q = Hex(P256().p);
        // Projective copies of 2G, 3G and 5G whose Z values count inversions.
        TECPointArray points{nullptr, G};
        std::vector<IECPointPtr> expected;
        // G->Twice()->TwicePlus(G) is 2*(2G) + G = 5G, so the projective points are 2G, 3G and 5G.
        for (IECPointPtr p : {G->Twice(), G->ThreeTimes(), G->Twice()->TwicePlus(G)}) {
            TECFieldElementArray zs = p->GetZCoords();
            // Only Z0 is wrapped; any further Z entry is kept as computed.
            zs[0] = CountingFe::Wrap(zs[0], q);
            points.push_back(curve->CreateRawPoint(p->RawXCoord(), p->RawYCoord(), zs, false));
            expected.push_back(p);
        }
        // The already-normal G is kept so the test can check that NormalizeAll leaves it as the
        // same object.
        const IECPointPtr affine = points[1];
        CountingFe::inversions = 0;
        curve->NormalizeAll(points);
        EXPECT_EQ(CountingFe::inversions, 1);
        EXPECT_EQ(points[0], nullptr);
        EXPECT_EQ(points[1].get(), affine.get());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(points[i + 2]->GetZCoord(0)->GetIsOne());
            EXPECT_EQ(points[i + 2]->GetEncoded(false), expected[i]->Normalize()->GetEncoded(false));
        }
    }
}

}  // namespace

namespace {

// The generic secp256k1 curve and the 8-word one are equal curves but distinct objects:
// points cross only by import, compare equal, and encode identically.
TEST(CrossCurve, GenericAndWordCurvesAgree) {
    auto generic = MakeCurve(Secp256k1());
    IECCurvePtr words = TSecP256K1Curve::Create();
    ASSERT_TRUE(generic->Equals(words));
    ASSERT_TRUE(words->Equals(generic));

    IECPointPtr g1 = Generator(generic, Secp256k1())->ThreeTimes();
    IECPointPtr g2 = Generator(words, Secp256k1())->ThreeTimes();
    EXPECT_TRUE(g1->Equals(g2));
    EXPECT_TRUE(g2->Equals(g1));
    EXPECT_EQ(g1->GetEncoded(true), g2->GetEncoded(true));
    EXPECT_EQ(g1->GetEncoded(false), g2->GetEncoded(false));

    // g2 belongs to another curve object, so CheckPoint refuses it even though the curves are
    // equal. Import rebinds it, and the copy then takes part in arithmetic on generic.
    EXPECT_EQ(MessageOf<EArgumentCryptoException>([&] { generic->CheckPoint(g2); }),
              "must be non-null and on this curve, \"point\"");
    IECPointPtr imported = generic->ImportPoint(g2);
    EXPECT_EQ(imported->GetCurve().get(), generic.get());
    EXPECT_TRUE(imported->IsValid());
    // 3G + 3G = 6G, which equals 2*(3G) computed on the word curve.
    EXPECT_EQ(imported->Add(g1)->GetEncoded(false), g2->Twice()->GetEncoded(false));

    const TBytes enc = g1->GetEncoded(true);
    // One compressed encoding decodes to equal points on both curve objects.
    EXPECT_TRUE(words->DecodePoint(enc)->Equals(generic->DecodePoint(enc)));
}

}  // namespace
