// Public key, RFC 6979 signing and verification beside libsecp256k1 in one run; prints
// our time over theirs for each operation at the end (medians with --benchmark_repetitions).
#include <benchmark/benchmark.h>
#include <secp256k1.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/BenchReporters.h"
#include "crypto/ec/bigint/BigIntegers.h"
#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/secp256k1/NamedCurves.h"
#include "crypto/ec/signer/DsaKCalculator.h"
#include "crypto/ec/signer/ECDsaSigner.h"
#include "crypto/ec/signer/ECKeyParameters.h"
#include "crypto/hash/DigestUtilities.h"

namespace {

// The private scalar shared by every benchmark here: PublicKey and KeyBytes add the iteration
// count to it, while Sign, Verify, LibSign and LibVerify use it unchanged, so both libraries work
// from the same keys.
const char* kKeyHex = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";

// Builds a deterministic 32-byte message hash from i, so both libraries sign the same messages.
// Byte j takes byte (j % 8) of i times a fixed 64-bit multiplier and XORs it with the low byte of
// j * 37. For i = 0 the product is 0, so h[j] is just (j * 37) mod 256: h[1] = 37 and h[7] = 3.
TBytes Hash(uint64_t i) {
    TBytes h(32);
    for (size_t j = 0; j < 32; ++j)
        h[j] = static_cast<uint8_t>((i * 0x9E3779B97F4A7C15ull) >> (j % 8 * 8)) ^ static_cast<uint8_t>(j * 37);
    return h;
}

// Copies the curve, generator, order, cofactor and seed of the named parameters into the domain
// object that the key and signer classes take.
IECDomainParametersPtr Domain(const IX9ECParametersPtr& x9) {
    return std::make_shared<TECDomainParameters>(x9->GetCurve(), x9->GetG(), x9->GetN(), x9->GetH(), x9->GetSeed());
}

secp256k1_context* Ctx() {
    // Created on the first call and returned to every later call, so no libsecp256k1 benchmark
    // pays for context creation inside its timed loop.
    static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
    return ctx;
}

// ---- ours ----

void PublicKey(benchmark::State& state, IX9ECParametersPtr (*registry)(const std::string&)) {
    // The registry selects whose curve code runs. It is TCustomNamedCurves or TSecNamedCurves, as
    // passed by the BENCHMARK_CAPTURE lines below.
    auto domain = Domain(registry("secp256k1"));
    TBigInteger d = TBigInteger::Create(kKeyHex, 16);
    uint64_t i = 0;
    for (auto _ : state) {
        // The scalar grows by one each iteration, matching LibPublicKey's KeyBytes(i), so both
        // sides multiply the generator by the same sequence of scalars.
        auto priv = std::make_shared<TECPrivateKeyParameters>(
            "ECDSA", d.Add(TBigInteger::ValueOf(static_cast<int64_t>(i++))), domain);
        auto pub = TECKeyPairGenerator::GetCorrespondingPublicKey(priv);
        // Uncompressed encoding (false), the same form LibPublicKey serialises with
        // SECP256K1_EC_UNCOMPRESSED.
        TBytes enc = pub->GetQ()->GetEncoded(false);
        benchmark::DoNotOptimize(enc);
    }
}

void Sign(benchmark::State& state, IX9ECParametersPtr (*registry)(const std::string&)) {
    auto domain = Domain(registry("secp256k1"));
    auto priv = std::make_shared<TECPrivateKeyParameters>("ECDSA", TBigInteger::Create(kKeyHex, 16), domain);
    uint64_t i = 0;
    for (auto _ : state) {
        // The signer and its HMAC nonce calculator are built and initialised inside the timed
        // loop, so their setup counts toward each signature's time.
        TECDsaSigner signer(std::make_shared<THMacDsaKCalculator>(TDigestUtilities::GetDigest("SHA-256")));
        signer.Init(true, priv);
        auto rs = signer.GenerateSignature(Hash(i++));
        benchmark::DoNotOptimize(rs);
    }
}

void Verify(benchmark::State& state, IX9ECParametersPtr (*registry)(const std::string&)) {
    auto domain = Domain(registry("secp256k1"));
    auto priv = std::make_shared<TECPrivateKeyParameters>("ECDSA", TBigInteger::Create(kKeyHex, 16), domain);
    auto pub = TECKeyPairGenerator::GetCorrespondingPublicKey(priv);
    std::vector<std::pair<TBytes, std::array<TBigInteger, 2>>> sigs;
    // The 16 signatures are made before timing starts. The timed loop only verifies, cycling
    // through them with i % 16.
    for (uint64_t i = 0; i < 16; ++i) {
        TECDsaSigner signer(std::make_shared<THMacDsaKCalculator>(TDigestUtilities::GetDigest("SHA-256")));
        signer.Init(true, priv);
        sigs.emplace_back(Hash(i), signer.GenerateSignature(Hash(i)));
    }
    size_t i = 0;
    for (auto _ : state) {
        // A fresh verifier is initialised on every iteration, so key setup is timed together with
        // each verification.
        TECDsaSigner verifier;
        verifier.Init(false, pub);
        const auto& [h, rs] = sigs[i++ % sigs.size()];
        bool ok = verifier.VerifySignature(h, rs[0], rs[1]);
        if (!ok) state.SkipWithError("verification failed");
        benchmark::DoNotOptimize(ok);
    }
}

// ---- libsecp256k1 ----

TBytes KeyBytes(uint64_t add) {
    // The scalar plus add, as a 32-byte big-endian unsigned array: the secret key form that
    // libsecp256k1 takes.
    TBigInteger d = TBigInteger::Create(kKeyHex, 16).Add(TBigInteger::ValueOf(static_cast<int64_t>(add)));
    return TBigIntegers::AsUnsignedByteArray(32, d);
}

void LibPublicKey(benchmark::State& state) {
    uint64_t i = 0;
    for (auto _ : state) {
        TBytes sk = KeyBytes(i++);
        secp256k1_pubkey pk;
        if (!secp256k1_ec_pubkey_create(Ctx(), &pk, sk.data())) {
            state.SkipWithError("key creation failed");
            break;
        }
        unsigned char out[65];
        size_t len = sizeof out;
        secp256k1_ec_pubkey_serialize(Ctx(), out, &len, &pk, SECP256K1_EC_UNCOMPRESSED);
        benchmark::DoNotOptimize(out);
    }
}

void LibSign(benchmark::State& state) {
    TBytes sk = KeyBytes(0);
    uint64_t i = 0;
    for (auto _ : state) {
        TBytes h = Hash(i++);
        secp256k1_ecdsa_signature sig;
        // With nullptr for the nonce function, libsecp256k1 uses its default RFC 6979 nonces. This
        // makes it comparable with our HMAC k calculator.
        secp256k1_ecdsa_sign(Ctx(), &sig, h.data(), sk.data(), nullptr, nullptr);
        unsigned char compact[64];
        secp256k1_ecdsa_signature_serialize_compact(Ctx(), compact, &sig);
        benchmark::DoNotOptimize(compact);
    }
}

void LibVerify(benchmark::State& state) {
    TBytes sk = KeyBytes(0);
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_create(Ctx(), &pk, sk.data())) {
        state.SkipWithError("key creation failed");
        return;
    }
    unsigned char pub[65];
    size_t len = sizeof pub;
    secp256k1_ec_pubkey_serialize(Ctx(), pub, &len, &pk, SECP256K1_EC_UNCOMPRESSED);
    std::vector<std::pair<TBytes, secp256k1_ecdsa_signature>> sigs;
    // Built from the same 16 hashes and the same key as Verify's pre-made signatures.
    for (uint64_t i = 0; i < 16; ++i) {
        secp256k1_ecdsa_signature sig;
        TBytes h = Hash(i);
        secp256k1_ecdsa_sign(Ctx(), &sig, h.data(), sk.data(), nullptr, nullptr);
        unsigned char compact[64];
        secp256k1_ecdsa_signature_serialize_compact(Ctx(), compact, &sig);
        sigs.emplace_back(h, sig);
        (void)compact;
    }
    size_t i = 0;
    for (auto _ : state) {
        // Parse the key each time, as our verifier works from its key object.
        secp256k1_pubkey parsed;
        if (!secp256k1_ec_pubkey_parse(Ctx(), &parsed, pub, len)) {
            state.SkipWithError("key parsing failed");
            break;
        }
        const auto& [h, sig] = sigs[i++ % sigs.size()];
        int ok = secp256k1_ecdsa_verify(Ctx(), &sig, h.data(), &parsed);
        if (!ok) state.SkipWithError("verification failed");
        benchmark::DoNotOptimize(ok);
    }
}

}  // namespace

// Each pair of our run and the library's run is registered next to the other. The sec_curve runs
// follow and reuse the same library runs as their reference.
BENCHMARK_CAPTURE(PublicKey, custom_curve, &TCustomNamedCurves::GetByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibPublicKey)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sign, custom_curve, &TCustomNamedCurves::GetByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibSign)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Verify, custom_curve, &TCustomNamedCurves::GetByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibVerify)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PublicKey, sec_curve, &TSecNamedCurves::GetByName)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sign, sec_curve, &TSecNamedCurves::GetByName)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Verify, sec_curve, &TSecNamedCurves::GetByName)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Times are keyed by run name and kept in the unit of each run, microseconds here. A time is
    // the median when repetitions are asked for.
    auto t = reporter.times;
    std::printf("\nOur time over libsecp256k1's (8-word curve; target: key and sign <= 2, verify <= 3):\n");
    const std::pair<const char*, const char*> pairs[] = {{"PublicKey/custom_curve", "LibPublicKey"},
                                                         {"Sign/custom_curve", "LibSign"},
                                                         {"Verify/custom_curve", "LibVerify"},
                                                         {"PublicKey/sec_curve", "LibPublicKey"},
                                                         {"Sign/sec_curve", "LibSign"},
                                                         {"Verify/sec_curve", "LibVerify"}};
    for (const auto& [ours, theirs] : pairs) {
        // A ratio is printed only when both runs were timed and the reference time is positive, so
        // a filtered-out run or a zero time is skipped.
        if (t.count(ours) && t.count(theirs) && t[theirs] > 0)
            std::printf("  %-24s %8.2f us / %8.2f us = %6.2fx\n", ours, t[ours], t[theirs], t[ours] / t[theirs]);
    }
    benchmark::Shutdown();
    return 0;
}
