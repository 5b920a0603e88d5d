#pragma once
// The network part of a key-generation run, step by step, so that a user interface can
// let its message queue run and show progress between the steps:
//
//   TNetKeyRun run(baseUrl, http);        // or with an injected downloader / random source
//   run.ChooseBlockNumbers();
//   for (int i = 0; i < kRandomBlockCount; ++i) {
//       TBlockDownloadResult r = run.DownloadBlock(i);   // one GET
//       pump();
//       if (r != TBlockDownloadResult::Ok) { show(BlockDownloadMessage(r)); return; }
//   }
//   int K = ask();                        // 1..999
//   uint8_t level = Complication(K);
//   for (int p = 1; p <= K; ++p) { TGeneratedKey key = run.MakeKey(p, level, pump); ... }
//
// The caller hands in the random-data server's base URL (the application reads it from
// the setting "random_server_url" at start of a run) and the HTTP client of the
// downloads; block number b (1..999) is fetched from base + "/dat/" + four decimal
// digits + ".dat".
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "keygen/KeyGeneration.h"
#include "platform/Bytes.h"
#include "platform/Http.h"

class ISecureRandom;

inline constexpr const char* kRandomServerUrlKey = "random_server_url";
inline constexpr const char* kDefaultRandomServerUrl = "https://random-data.example";

// Outcome of one block download.
enum class TBlockDownloadResult {
    Ok,
    DownloadFailed,  // transport failure, or a status other than exactly 200
    WrongSize,       // body of another length than 131072 bytes (or cut off above it)
    ReadFailed,      // the body could not be appended to the pool
};

// The exact text shown to the user for a failed download ("" for Ok).
std::string BlockDownloadMessage(TBlockDownloadResult result);

// "/dat/0007.dat" for 7. Numbers outside 1..9999 raise std::out_of_range.
std::string RandomBlockPath(int number);
// baseUrl (trailing '/' dropped) + RandomBlockPath(number).
std::string RandomBlockUrl(const std::string& baseUrl, int number);

// Performs one GET; transport failures raise (any exception counts as a failed download).
using THttpGetter = std::function<zd::HttpResponse(const std::string& url)>;
// Makes the random source of a step; the default is TSecureRandom::Create().
using TRandomFactory = std::function<std::shared_ptr<ISecureRandom>()>;

// One key of a run.
struct TGeneratedKey {
    std::string KeyHex;    // 64 upper-case hex characters
    TRandomnessRate Rate;  // rate of the key's material
};

class TNetKeyRun {
public:
    // Blocks from the server at baseUrl through http (which must outlive the run).
    TNetKeyRun(std::string baseUrl, zd::HttpClient& http, TRandomFactory randomFactory = {});
    // The same with any downloader (tests hand in failing ones).
    TNetKeyRun(std::string baseUrl, THttpGetter httpGet, TRandomFactory randomFactory = {});
    ~TNetKeyRun();  // wipes the pool
    TNetKeyRun(const TNetKeyRun&) = delete;
    TNetKeyRun& operator=(const TNetKeyRun&) = delete;

    // Draws four distinct block numbers 1..999 (Next(1, 1000), drawing again on a
    // repeat), kept in the order drawn. Clears any pool of an earlier choice.
    void ChooseBlockNumbers();
    const std::array<int, kRandomBlockCount>& BlockNumbers() const { return blockNumbers_; }

    // Fetches block i (0..3, in order; i must equal BlocksDownloaded()) and appends it
    // to the pool on success. Never throws for network or server faults.
    TBlockDownloadResult DownloadBlock(int i);
    int BlocksDownloaded() const { return blocksDownloaded_; }
    bool PoolComplete() const { return blocksDownloaded_ == kRandomBlockCount; }
    const TBytes& Pool() const { return pool_; }

    // Key p (1..K, at most 1819) of the run at the given level: material of rank p,
    // its rate, and the stretched key. Requires a complete pool (std::logic_error).
    TGeneratedKey MakeKey(int p, uint8_t complication, const TPumpMessages& pump = {});

private:
    std::string baseUrl_;
    TRandomFactory randomFactory_;
    THttpGetter httpGet_;
    std::array<int, kRandomBlockCount> blockNumbers_{};
    bool numbersChosen_ = false;
    int blocksDownloaded_ = 0;
    TBytes pool_;
};
