// Hash layer speed beside OpenSSL doing the same work in the same run. Every pair is
// named "<work>/ours..." and "<work>/openssl"; the summary at the end prints the ratio
// ours / OpenSSL of the time per iteration (below 1 means faster than OpenSSL).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/BenchReporters.h"
#include "crypto/hash/HashFactory.h"
#include "crypto/hash/Hmac.h"
#include "crypto/hash/Keccak.h"
#include "crypto/hash/Ripemd160.h"
#include "crypto/hash/Sha256.h"

namespace {

TBytes Data(size_t n) {
    TBytes d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 131 + 7);
    return d;
}

void OpenSslDigest(benchmark::State& state, const EVP_MD* md) {
    const TBytes data = Data(static_cast<size_t>(state.range(0)));
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, out, &len);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OursDigest(benchmark::State& state, IHashPtr hash) {
    const TBytes data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = hash->ComputeBytes(data);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// SHA-256 -----------------------------------------------------------------------------
void BM_Sha256_Ours(benchmark::State& state) { OursDigest(state, THashFactory::TCrypto::CreateSHA2_256()); }
void BM_Sha256_OursPortable(benchmark::State& state) {
    const TSha256Engine previous = Sha256ActiveEngine();
    Sha256SelectEngine(TSha256Engine::Portable);
    OursDigest(state, THashFactory::TCrypto::CreateSHA2_256());
    Sha256SelectEngine(previous);
}
void BM_Sha256_OpenSsl(benchmark::State& state) { OpenSslDigest(state, EVP_sha256()); }

BENCHMARK(BM_Sha256_Ours)->Name("SHA256/ours")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Sha256_OursPortable)->Name("SHA256/ours_portable")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Sha256_OpenSsl)->Name("SHA256/openssl")->Arg(64)->Arg(1024)->Arg(1 << 20);

// RIPEMD-160 --------------------------------------------------------------------------
void BM_Ripemd_Ours(benchmark::State& state) { OursDigest(state, THashFactory::TCrypto::CreateRIPEMD160()); }
void BM_Ripemd_OpenSsl(benchmark::State& state) { OpenSslDigest(state, EVP_ripemd160()); }
BENCHMARK(BM_Ripemd_Ours)->Name("RIPEMD160/ours")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Ripemd_OpenSsl)->Name("RIPEMD160/openssl")->Arg(64)->Arg(1024)->Arg(1 << 20);

// Keccak-256: OpenSSL 3.0 has no Keccak-256 with the 0x01 padding; its SHA3-256 runs the
// same permutation at the same rate, so it is the same work.
void BM_Keccak_Ours(benchmark::State& state) { OursDigest(state, THashFactory::TCrypto::CreateKeccak_256()); }
void BM_Keccak_OpenSsl(benchmark::State& state) { OpenSslDigest(state, EVP_sha3_256()); }
BENCHMARK(BM_Keccak_Ours)->Name("KECCAK256/ours")->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_Keccak_OpenSsl)->Name("KECCAK256/openssl")->Arg(64)->Arg(1024)->Arg(1 << 20);

// HMAC-SHA-256 chain of 200000 rounds (key 32 bytes, salt 16 bytes) -------------------
constexpr int kRounds = 200000;

void BM_Chain_Ours(benchmark::State& state) {
    const TBytes key = Data(32), salt = Data(16);
    for (auto _ : state) {
        TBytes t = HmacSha256Chain(key, salt, kRounds);
        benchmark::DoNotOptimize(t);
    }
}
// The general HMAC object over any hash, as the framework's users drive it.
void BM_Chain_OursAdapter(benchmark::State& state) {
    const TBytes key = Data(32), salt = Data(16);
    auto hmac = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateSHA2_256(), key);
    for (auto _ : state) {
        hmac->Initialize();
        hmac->TransformBytes(salt);
        TBytes u = hmac->TransformFinal()->GetBytes();
        TBytes t = u;
        for (int i = 2; i <= kRounds; ++i) {
            hmac->TransformBytes(u);
            u = hmac->TransformFinal()->GetBytes();
            for (size_t j = 0; j < 32; ++j) t[j] ^= u[j];
        }
        benchmark::DoNotOptimize(t);
    }
}
// OpenSSL's PBKDF2 computes the same chain (its salt carries the 4-byte block index).
void BM_Chain_OpenSsl(benchmark::State& state) {
    const TBytes key = Data(32), salt = Data(16);
    uint8_t out[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(key.data()), static_cast<int>(key.size()), salt.data(),
                          static_cast<int>(salt.size()), kRounds, EVP_sha256(), sizeof out, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Chain_Ours)->Name("HMAC_SHA256_chain_200000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_OursAdapter)->Name("HMAC_SHA256_chain_200000/ours_adapter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_OpenSsl)->Name("HMAC_SHA256_chain_200000/openssl")->Unit(benchmark::kMillisecond);

// Console output plus a ratio summary of every "ours*" run against its "openssl" run.
class RatioReporter : public TTimingReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio ours / OpenSSL (time per iteration; below 1 is faster than OpenSSL)\n");
        // "<work>/ours<variant><arg>" against "<work>/openssl<arg>".
        PrintRatios(
            [](const std::string& name) {
                const size_t slash = name.find("/ours");
                if (slash == std::string::npos) return std::string();
                const size_t variantEnd = name.find('/', slash + 1);
                const std::string arg = variantEnd == std::string::npos ? "" : name.substr(variantEnd);
                return name.substr(0, slash) + "/openssl" + arg;
            },
            48, 6);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
