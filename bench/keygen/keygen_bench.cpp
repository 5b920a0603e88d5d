// Key stretching speed: one key per level beside OpenSSL's PBKDF2-HMAC-SHA-256 with the
// same iteration count, and a whole run of 10 keys at level 3. Prints ours/OpenSSL.
// On a busy machine compare medians of interleaved repetitions:
//   bench_keygen --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>

#include "bench/support/BenchReporters.h"
#include "crypto/hash/SecureRandom.h"
#include "keygen/KeyGeneration.h"
#include "keygen/RandomBlocks.h"

namespace {

TBytes RandomMaterial(size_t n) {
    std::mt19937 gen(12345);
    TBytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

const TBytes& Material() {
    static const TBytes material = RandomMaterial(kRandomBlockSize);
    return material;
}

// One key: picks from a fresh secure source, SHA-256, salt, HMAC chain.
void BM_PrivGenerate(benchmark::State& state) {
    const uint8_t level = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(PrivGenerate(Material(), level));
    state.counters["iterations"] = HmacIterations(level);
}

// OpenSSL's PBKDF2-HMAC-SHA-256, one 32-byte block, the same iteration count.
void BM_OpenSslPbkdf2(benchmark::State& state) {
    const int iterations = HmacIterations(static_cast<uint8_t>(state.range(0)));
    unsigned char password[32] = {1, 2, 3};
    unsigned char salt[16] = {4, 5, 6};
    unsigned char out[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), 32, salt, 12, iterations, EVP_sha256(), 32, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["iterations"] = iterations;
}

// The random picks of one key alone: 32 x picks draws of Next(131072).
void BM_RandomPicks(benchmark::State& state) {
    const int picks = PicksPerByte(static_cast<uint8_t>(state.range(0)));
    for (auto _ : state) {
        auto random = TSecureRandom::Create();
        int32_t sum = 0;
        for (int i = 0; i < 32 * picks; ++i) sum ^= random->Next(static_cast<int32_t>(kRandomBlockSize));
        benchmark::DoNotOptimize(sum);
    }
}

// A whole run of 10 keys at level 3 (rate + stretching per key), blocks served locally.
void BM_Run10KeysLevel3(benchmark::State& state) {
    TBytes pool = RandomMaterial(kRandomBlockCount * kRandomBlockSize);
    int served = 0;
    TNetKeyRun run({}, [&](const std::string&) {
        zd::HttpResponse r;
        r.status = 200;
        r.body.assign(reinterpret_cast<const char*>(pool.data()) + (served++ % 4) * kRandomBlockSize, kRandomBlockSize);
        return r;
    });
    run.ChooseBlockNumbers();
    for (int i = 0; i < kRandomBlockCount; ++i) run.DownloadBlock(i);
    const uint8_t level = Complication(10);
    for (auto _ : state) {
        for (int p = 1; p <= 10; ++p) benchmark::DoNotOptimize(run.MakeKey(p, level));
    }
}

// Ten OpenSSL PBKDF2 blocks at 200000 iterations, the reference for the run.
void BM_OpenSslPbkdf2Times10(benchmark::State& state) {
    unsigned char password[32] = {1, 2, 3};
    unsigned char salt[16] = {4, 5, 6};
    unsigned char out[32];
    for (auto _ : state) {
        for (int k = 0; k < 10; ++k) {
            PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), 32, salt, 12, 200000, EVP_sha256(), 32, out);
            benchmark::DoNotOptimize(out);
        }
    }
}

BENCHMARK(BM_PrivGenerate)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslPbkdf2)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomPicks)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run10KeysLevel3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSslPbkdf2Times10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TSecureRandom::Boot();
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto ratio = [&](const std::string& ours, const std::string& theirs) {
        auto a = reporter.times.find(ours);
        auto b = reporter.times.find(theirs);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("ratio %-26s / %-30s = %.3f\n", ours.c_str(), theirs.c_str(), a->second / b->second);
    };
    for (int level = 1; level <= 3; ++level) {
        std::string arg(1, '/');
        arg += std::to_string(level);
        ratio("BM_PrivGenerate" + arg, "BM_OpenSslPbkdf2" + arg);
        ratio("BM_RandomPicks" + arg, "BM_OpenSslPbkdf2" + arg);
    }
    ratio("BM_Run10KeysLevel3/iterations:3", "BM_OpenSslPbkdf2Times10/iterations:3");
    return 0;
}
