// The two named-curve registries and the public keys computed on their curves, checked
// against libsecp256k1 and OpenSSL.
#include <gtest/gtest.h>
#include <secp256k1.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <random>
#include <thread>

#include "SecpTestSupport.h"
#include "crypto/ec/curve/FpCurve.h"
#include "crypto/ec/endo/GlvTypeBEndomorphism.h"
#include "crypto/ec/multiplier/Multipliers.h"
#include "crypto/ec/secp256k1/NamedCurves.h"
#include "crypto/ec/secp256k1/SecP256K1Curve.h"
#include "crypto/hash/CryptoExceptions.h"

using namespace secp_test;

extern char** environ;

namespace {

TBigInteger Big(const Z& z) { return TBigInteger::Create(Hex(z), 16); }
Z ZOf(const TBigInteger& b) { return Z(b.ToString(16)); }

TBytes SecGEncoding() {
    const char* hex =
        "0479BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798"
        "483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8";
    TBytes out;
    for (size_t i = 0; hex[i]; i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

// libsecp256k1's public key of a 32-byte key, in both encodings.
struct TLibKey {
    TBytes compressed, uncompressed;
};

TLibKey LibPublicKey(const Z& d) {
    static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    auto w = ToWords(d, 8);
    unsigned char seckey[32];
    for (int i = 0; i < 32; ++i) seckey[i] = static_cast<unsigned char>(w[7 - i / 4] >> (24 - 8 * (i % 4)));
    secp256k1_pubkey pk;
    EXPECT_EQ(secp256k1_ec_pubkey_create(ctx, &pk, seckey), 1);
    TLibKey out;
    out.compressed.resize(33);
    out.uncompressed.resize(65);
    size_t len = 33;
    secp256k1_ec_pubkey_serialize(ctx, out.compressed.data(), &len, &pk, SECP256K1_EC_COMPRESSED);
    len = 65;
    secp256k1_ec_pubkey_serialize(ctx, out.uncompressed.data(), &len, &pk, SECP256K1_EC_UNCOMPRESSED);
    return out;
}

}  // namespace

// Run first in its own process by CTest, so that the threads race for the first build.
TEST(NamedCurves, SameObjectsFromManyThreads) {
    constexpr int kThreads = 8;
    IX9ECParametersPtr custom[kThreads], sec[kThreads];
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            if (i % 2) {
                custom[i] = TCustomNamedCurves::GetByName("secp256k1");
                sec[i] = TSecNamedCurves::GetByName("SECP256K1");
            } else {
                sec[i] = TSecNamedCurves::GetByName("secp256k1");
                custom[i] = TCustomNamedCurves::GetByName("Secp256K1");
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_NE(custom[i], nullptr);
        ASSERT_NE(sec[i], nullptr);
        EXPECT_EQ(custom[i].get(), custom[0].get());
        EXPECT_EQ(sec[i].get(), sec[0].get());
        EXPECT_EQ(custom[i]->GetCurve().get(), custom[0]->GetCurve().get());
        EXPECT_EQ(custom[i]->GetG().get(), custom[0]->GetG().get());
        EXPECT_EQ(sec[i]->GetG().get(), sec[0]->GetG().get());
    }
    EXPECT_NE(custom[0].get(), sec[0].get());
}

// The first builds race only once per process, and a race shows under ThreadSanitizer
// only when the threads overlap: the test above runs again in fresh processes, each of
// which must end cleanly (ThreadSanitizer makes a process with a race end with 66).
TEST(NamedCurves, FirstBuildsOnManyThreadsInFreshProcesses) {
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=NamedCurves.SameObjectsFromManyThreads";
    char* argv[] = {self, filter, nullptr};
    for (int run = 0; run < 16; ++run) {
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ", status " << status;
    }
}

TEST(NamedCurves, UnknownNamesGiveNothing) {
    for (const char* name : {"", "secp256r1", "secp256k", "secp256k1 ", "P-256"}) {
        EXPECT_EQ(TCustomNamedCurves::GetByName(name), nullptr) << name;
        EXPECT_EQ(TSecNamedCurves::GetByName(name), nullptr) << name;
    }
    EXPECT_EQ(TCustomNamedCurves::GetNames(), std::vector<std::string>{"secp256k1"});
    EXPECT_EQ(TSecNamedCurves::GetNames(), std::vector<std::string>{"secp256k1"});
}

TEST(NamedCurves, BothRegistriesYieldSecP256K1) {
    auto custom = TCustomNamedCurves::GetByName("secp256k1");
    auto sec = TSecNamedCurves::GetByName("secp256k1");
    ASSERT_TRUE(custom && sec);

    // The 8-word curve in Jacobian coordinates and the big-integer curve in
    // Jacobian-modified coordinates with the folding residue 2^32 + 977.
    ASSERT_NE(dynamic_cast<TSecP256K1Curve*>(custom->GetCurve().get()), nullptr);
    EXPECT_EQ(custom->GetCurve()->GetCoordinateSystem(), COORD_JACOBIAN);
    auto* fp = dynamic_cast<TFpCurve*>(sec->GetCurve().get());
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->GetCoordinateSystem(), COORD_JACOBIAN_MODIFIED);
    EXPECT_EQ(Hex(ZOf(fp->GetR())), Hex(Add(Pow2(32), Ui(977))));
    EXPECT_TRUE(custom->GetCurve()->Equals(sec->GetCurve()));

    for (const auto& params : {custom, sec}) {
        IECCurvePtr curve = params->GetCurve();
        EXPECT_EQ(params->GetG()->GetCurve().get(), curve.get());
        EXPECT_EQ(params->GetG()->GetEncoded(false), SecGEncoding());
        EXPECT_FALSE(params->GetG()->GetIsCompressed());
        EXPECT_TRUE(params->GetG()->IsValid());
        EXPECT_EQ(Hex(ZOf(params->GetN())), Hex(N()));
        EXPECT_TRUE(params->GetH().Equals(TBigInteger::One()));
        EXPECT_TRUE(params->GetSeed().empty());
        EXPECT_EQ(Hex(ZOf(curve->GetOrder())), Hex(N()));
        // The GLV endomorphism is attached and the default multiplier is the GLV one.
        auto endo = std::dynamic_pointer_cast<TGlvTypeBEndomorphism>(curve->GetEndomorphism());
        ASSERT_NE(endo, nullptr);
        EXPECT_EQ(endo->GetParameters()->GetLambda().ToString(16),
                  "5363ad4cc05c30e0a5261c028812645a122e22ea20816678df02967c1b23bd72");
        EXPECT_NE(std::dynamic_pointer_cast<TGlvMultiplier>(curve->GetMultiplier()), nullptr);
        // G is configured as a WNAF base point (width 8, promoted, no points yet).
        auto wnaf = std::dynamic_pointer_cast<IWNafPreCompInfo>(curve->GetPreCompInfo(params->GetG(), "ec_wnaf"));
        ASSERT_NE(wnaf, nullptr);
        EXPECT_EQ(wnaf->GetConfWidth(), 8);
        EXPECT_EQ(wnaf->GetPromotionCountdown(), 0);
        EXPECT_TRUE(wnaf->GetPreComp().empty());
    }
}

// Public keys by the fixed-point comb on both registry curves equal libsecp256k1's in
// both encodings, for random keys and the edges 1, 2, n - 2 and n - 1.
TEST(NamedCurves, PublicKeysMatchLibsecp256k1OnBothCurves) {
    auto custom = TCustomNamedCurves::GetByName("secp256k1");
    auto sec = TSecNamedCurves::GetByName("secp256k1");
    std::mt19937_64 rng(0xC0FFEE);
    std::vector<Z> keys = {Ui(1), Ui(2), Ui(3), Sub(N(), Ui(2)), Sub(N(), Ui(1)), Pow2(255), Sub(Pow2(128), Ui(1))};
    for (int i = 0; i < 24; ++i) keys.push_back(RandomScalar(rng));
    TFixedPointCombMultiplier comb;
    for (const Z& d : keys) {
        TLibKey want = LibPublicKey(d);
        for (const auto& params : {custom, sec}) {
            IECPointPtr q = comb.Multiply(params->GetG(), Big(d))->Normalize();
            EXPECT_EQ(q->GetEncoded(), want.uncompressed) << Hex(d);  // comb results are uncompressed
            EXPECT_EQ(q->GetEncoded(true), want.compressed) << Hex(d);
        }
    }
    // The comb table of G is built once per registry and then reused.
    auto fp1 = custom->GetCurve()->GetPreCompInfo(custom->GetG(), "ec_fixed_point");
    comb.Multiply(custom->GetG(), Big(Ui(5)));
    EXPECT_EQ(custom->GetCurve()->GetPreCompInfo(custom->GetG(), "ec_fixed_point").get(), fp1.get());
    EXPECT_NE(fp1, nullptr);
    // n*G is infinity; a 257-bit scalar is refused.
    EXPECT_TRUE(comb.Multiply(custom->GetG(), Big(N()))->GetIsInfinity());
    EXPECT_THROW(comb.Multiply(custom->GetG(), Big(Pow2(256))), EInvalidOperationCryptoException);
}

// The curves' default (GLV) multiplier on points other than G, against OpenSSL.
TEST(NamedCurves, GlvMultiplierMatchesOpenSsl) {
    TOpenSsl ossl;
    std::mt19937_64 rng(5);
    for (const auto& params : {TCustomNamedCurves::GetByName("secp256k1"), TSecNamedCurves::GetByName("secp256k1")}) {
        IECCurvePtr curve = params->GetCurve();
        for (int i = 0; i < 4; ++i) {
            Z s = RandomScalar(rng), k = RandomScalar(rng);
            TAffine p = ossl.MulG(s);
            TAffine want = ossl.Mul(p, k);
            IECPointPtr q = curve->CreatePoint(Big(p.x), Big(p.y))->Multiply(Big(k))->Normalize();
            EXPECT_EQ(Hex(ZOf(q->GetAffineXCoord()->ToBigInteger())), Hex(want.x));
            EXPECT_EQ(Hex(ZOf(q->GetAffineYCoord()->ToBigInteger())), Hex(want.y));
        }
    }
}
