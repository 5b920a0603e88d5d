// AES and secure-random speed beside a reference doing the same work in the same run.
// Every pair is named "<work>/ours" and "<work>/ref" (OpenSSL for AES, the getrandom(2)
// system call for random bytes); the summary prints ours / ref of the time per iteration.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReporters.h"
#include "crypto/hash/AesEngine.h"
#include "crypto/hash/BufferedBlockCipher.h"
#include "crypto/hash/KeyParameter.h"
#include "crypto/hash/SecureRandom.h"

namespace {

// A 32-byte key, the size AES-256 needs; every AES benchmark, ours and the reference alike, uses
// it.
const TBytes kKey(32, 0x5C);

TBytes Data(size_t n) {
    TBytes d(n);
    // Each byte is i * 131 + 7 kept to its low eight bits: i = 2 gives 269, stored as 13.
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 131 + 7);
    return d;
}

// AES-256, 4 KiB as 256 single-block calls of the engine.
void BM_Aes256Blocks_Ours(benchmark::State& state) {
    TAesEngine engine;
    engine.Init(true, std::make_shared<TKeyParameter>(kKey));
    TBytes data = Data(4096), out(4096);
    for (auto _ : state) {
        // 4096 / 16 = 256 calls, each encrypting one 16-byte block at the same offset of input and
        // output.
        for (int32_t off = 0; off < 4096; off += 16) engine.ProcessBlock(data, off, out, off);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

// AES-256-ECB, 4 KiB through the buffered driver.
void BM_Aes256Driver_Ours(benchmark::State& state) {
    // Init with true sets up encryption; one ProcessBytes call covers all 4096 bytes, a whole
    // number of blocks.
    TBufferedBlockCipher driver(std::make_shared<TAesEngine>());
    driver.Init(true, std::make_shared<TKeyParameter>(kKey));
    TBytes data = Data(4096), out(4096);
    for (auto _ : state) {
        driver.ProcessBytes(data, 0, 4096, out, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

void OpenSslEcb4K(benchmark::State& state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, kKey.data(), nullptr);
    // With padding off this is raw ECB, the same work as the engine and driver benchmarks, with no
    // padded final block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // Sixteen spare bytes, because EVP_EncryptUpdate may write up to a block more than its input
    // length.
    TBytes data = Data(4096), out(4096 + 16);
    int n = 0;
    for (auto _ : state) {
        EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), 4096);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}
// Both AES rows share one reference, since the engine and driver benchmarks do the same 4 KiB ECB
// encryption.
void BM_Aes256Blocks_Ref(benchmark::State& state) { OpenSslEcb4K(state); }
void BM_Aes256Driver_Ref(benchmark::State& state) { OpenSslEcb4K(state); }

// Key set-up of an AES-256 decryption key (expansion plus InvMixColumns of round keys).
void BM_Aes256KeySetup_Ours(benchmark::State& state) {
    TAesEngine engine;
    auto key = std::make_shared<TKeyParameter>(kKey);
    // Init(false, ...) expands a decryption key on each iteration; the key object is built once,
    // outside the loop.
    for (auto _ : state) engine.Init(false, key);
}
void BM_Aes256KeySetup_Ref(benchmark::State& state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The reference re-initialises the same context for decryption on each iteration.
    for (auto _ : state) EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, kKey.data(), nullptr);
    EVP_CIPHER_CTX_free(ctx);
}

void GetrandomBytes(benchmark::State& state) {
    // state.range(0) is the size given by Arg: 4, 32 or 4096 bytes.
    TBytes buf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t done = 0;
        // getrandom may return fewer bytes than asked, or -1; the loop repeats until the buffer is
        // full and skips non-positive results.
        while (done < buf.size()) {
            ssize_t got = ::getrandom(buf.data() + done, buf.size() - done, 0);
            if (got > 0) done += static_cast<size_t>(got);
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_NextBytes_Ours(benchmark::State& state) {
    auto random = TSecureRandom::Create();
    TBytes buf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        random->NextBytes(buf);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
void BM_NextBytes_Ref(benchmark::State& state) { GetrandomBytes(state); }

// Next(999): the block-number draw of key generation; the reference draws 4 bytes from
// the kernel and reduces them.
void BM_Next999_Ours(benchmark::State& state) {
    auto random = TSecureRandom::Create();
    // Each iteration draws one number with Next(999); the instance is created once, before timing
    // starts.
    for (auto _ : state) benchmark::DoNotOptimize(random->Next(999));
}
void BM_Next999_Ref(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) {
        while (::getrandom(&v, sizeof v, 0) != sizeof v) {
        }
        // Clears the sign bit before reducing: 0xFFFFFFFF becomes 0x7FFFFFFF, and % 999 then gives
        // 280.
        benchmark::DoNotOptimize((v & 0x7FFFFFFFu) % 999u);
    }
}

// A new instance: counter, 32 bytes from the kernel, two seeding hashes.
void BM_Create_Ours(benchmark::State& state) {
    // Times one TSecureRandom::Create per iteration; the reference stands in for it with a single
    // 32-byte kernel read.
    for (auto _ : state) benchmark::DoNotOptimize(TSecureRandom::Create());
}
void BM_Create_Ref(benchmark::State& state) {
    TBytes buf(32);
    for (auto _ : state) {
        // Retries until one call returns all 32 bytes.
        while (::getrandom(buf.data(), 32, 0) != 32) {
        }
        benchmark::DoNotOptimize(buf.data());
    }
}

}  // namespace

// The names follow "<work>/ours" and "<work>/ref", the pattern that RatioReporter pairs on.
BENCHMARK(BM_Aes256Blocks_Ours)->Name("aes256_blocks_4KiB/ours");
BENCHMARK(BM_Aes256Blocks_Ref)->Name("aes256_blocks_4KiB/ref");
BENCHMARK(BM_Aes256Driver_Ours)->Name("aes256_driver_4KiB/ours");
BENCHMARK(BM_Aes256Driver_Ref)->Name("aes256_driver_4KiB/ref");
BENCHMARK(BM_Aes256KeySetup_Ours)->Name("aes256_decrypt_key_setup/ours");
BENCHMARK(BM_Aes256KeySetup_Ref)->Name("aes256_decrypt_key_setup/ref");
// Each Arg adds a row per size, and the library appends the size to the name, as in
// next_bytes/ours/32.
BENCHMARK(BM_NextBytes_Ours)->Name("next_bytes/ours")->Arg(4)->Arg(32)->Arg(4096);
BENCHMARK(BM_NextBytes_Ref)->Name("next_bytes/ref")->Arg(4)->Arg(32)->Arg(4096);
BENCHMARK(BM_Next999_Ours)->Name("next_999/ours");
BENCHMARK(BM_Next999_Ref)->Name("next_999/ref");
BENCHMARK(BM_Create_Ours)->Name("create_instance/ours");
BENCHMARK(BM_Create_Ref)->Name("create_instance/ref");

namespace {

class RatioReporter : public TTimingReporter {
public:
    void Finalize() override {
        // The base console output prints first, and the ratio table follows it.
        ConsoleReporter::Finalize();
        std::printf(
            "\nRatio ours / ref (time per iteration; ref = OpenSSL for AES, getrandom(2) "
            "for random bytes; below 1 is faster)\n");
        // "<work>/ours<arg>" against "<work>/ref<arg>".
        PrintRatios(
            [](const std::string& name) {
                // Only names that contain "/ours" get a partner; the others, the ref rows among
                // them, map to an empty name.
                const size_t slash = name.find("/ours");
                if (slash == std::string::npos) return std::string();
                // The 5 skips "/ours" and keeps any suffix, so next_bytes/ours/32 becomes
                // next_bytes/ref/32.
                return name.substr(0, slash) + "/ref" + name.substr(slash + 5);
            },
            36, 8);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Command-line arguments the library did not consume end the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Booted before any benchmark runs, because the ours rows call TSecureRandom::Create.
    TSecureRandom::Boot();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
