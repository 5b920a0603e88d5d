/*
 * Runs the network half of key generation: ChooseBlockNumbers draws four distinct block numbers,
 * DownloadBlock fetches them one per call into a single pool, and MakeKey cuts one key's material
 * from the complete pool and stretches it. The flags numbersChosen_ and blocksDownloaded_ enforce
 * that order, and a step called too early throws std::logic_error. The pool, response bodies,
 * material and raw key are wiped when they are replaced or when their scope ends.
 */
#include "keygen/RandomBlocks.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "crypto/hash/SecureRandom.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"

namespace {

// Together with the exclusive limit this gives block numbers 1..999, the range Next(first, limit)
// is asked for.
constexpr int kFirstBlockNumber = 1;
constexpr int kBlockNumberLimit = 1000;  // exclusive
// A correct source repeats a number with probability below 1/300 a draw; a source that
// keeps repeating is faulty and must not hang the run.
constexpr int kMaxNumberDraws = 10000;

}  // namespace

std::string BlockDownloadMessage(TBlockDownloadResult result) {
    switch (result) {
        case TBlockDownloadResult::Ok: return std::string();
        case TBlockDownloadResult::DownloadFailed: return "Failed to download file with basic random data.";
        case TBlockDownloadResult::WrongSize:
            return "The size of the data received from the network does not match the expected size.";
        case TBlockDownloadResult::ReadFailed: return "Failed to read file with basic random data";
    }
    return std::string();
}

// "%04d" pads to four digits, e.g. 123 gives "/dat/0123.dat"; the 1..9999 check keeps every number
// at four digits, so the 8-byte buffer always fits.
std::string RandomBlockPath(int number) {
    if (number < 1 || number > 9999) throw std::out_of_range("Block number out of range");
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return std::string("/dat/") + digits + ".dat";
}

std::string RandomBlockUrl(const std::string& baseUrl, int number) {
    std::string base = baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + RandomBlockPath(number);
}

TNetKeyRun::TNetKeyRun(std::string baseUrl, zd::HttpClient& http, TRandomFactory randomFactory)
    : TNetKeyRun(
          std::move(baseUrl),
          // A body longer than one block is cut off there (a wrong size), not received whole.
          [&http](const std::string& url) { return http.Get(url, {}, kRandomBlockSize); }, std::move(randomFactory)) {}

// A missing random factory falls back to TSecureRandom::Create, but a missing downloader is
// refused at once.
TNetKeyRun::TNetKeyRun(std::string baseUrl, THttpGetter httpGet, TRandomFactory randomFactory)
    : baseUrl_(std::move(baseUrl)), randomFactory_(std::move(randomFactory)), httpGet_(std::move(httpGet)) {
    if (!randomFactory_) randomFactory_ = [] { return TSecureRandom::Create(); };
    if (!httpGet_) throw std::invalid_argument("No downloader for the random blocks");
}

TNetKeyRun::~TNetKeyRun() { ZeroBytes(pool_); }

void TNetKeyRun::ChooseBlockNumbers() {
    // Wiping before clear matters because clear keeps the buffer, and resetting the counters makes
    // blocks of an earlier choice unusable.
    ZeroBytes(pool_);
    pool_.clear();
    blocksDownloaded_ = 0;
    numbersChosen_ = false;

    std::shared_ptr<ISecureRandom> random = randomFactory_();
    if (!random) throw std::logic_error("No random source");
    int chosen = 0;
    int draws = 0;
    while (chosen < kRandomBlockCount) {
        // Caps the loop so a source that keeps returning chosen numbers ends the run instead of
        // hanging it.
        if (++draws > kMaxNumberDraws) throw std::runtime_error("Random source keeps repeating block numbers");
        int number = random->Next(kFirstBlockNumber, kBlockNumberLimit);
        if (number < kFirstBlockNumber || number >= kBlockNumberLimit)
            throw std::out_of_range("Random block number out of range");
        // Only the first chosen entries are searched, because the rest of blockNumbers_ may still
        // hold numbers from an earlier choice.
        if (std::find(blockNumbers_.begin(), blockNumbers_.begin() + chosen, number) != blockNumbers_.begin() + chosen)
            continue;
        blockNumbers_[chosen++] = number;
    }
    numbersChosen_ = true;
}

TBlockDownloadResult TNetKeyRun::DownloadBlock(int i) {
    if (!numbersChosen_) throw std::logic_error("Block numbers have not been chosen");
    // The counter advances only on Ok, so after a failure the same i can be fetched again.
    if (i != blocksDownloaded_ || i >= kRandomBlockCount) throw std::logic_error("Blocks must be fetched in order");

    zd::HttpResponse response;
    try {
        response = httpGet_(RandomBlockUrl(baseUrl_, blockNumbers_[i]));
    } catch (const zd::HttpBodyTooLargeError&) {
        ZeroString(response.body);
        return TBlockDownloadResult::WrongSize;
    } catch (...) {
        ZeroString(response.body);
        return TBlockDownloadResult::DownloadFailed;
    }
    TWipeOnExit wipeBody(response.body);

    // Exactly 200: other success codes (201, 204, ...) do not deliver a block.
    if (response.status != 200) return TBlockDownloadResult::DownloadFailed;
    if (response.body.size() != kRandomBlockSize) return TBlockDownloadResult::WrongSize;
    try {
        // Room for the whole pool once, so the material is never left behind in a
        // reallocated (and not wiped) buffer.
        if (pool_.capacity() < kRandomBlockSize * kRandomBlockCount) {
            TBytes grown;
            grown.reserve(kRandomBlockSize * kRandomBlockCount);
            grown.assign(pool_.begin(), pool_.end());
            ZeroBytes(pool_);
            pool_.swap(grown);
        }
        pool_.insert(pool_.end(), response.body.begin(), response.body.end());
    } catch (...) {
        // An allocation failure leaves blocksDownloaded_ unchanged, so the block can be fetched
        // again.
        return TBlockDownloadResult::ReadFailed;
    }
    ++blocksDownloaded_;
    return TBlockDownloadResult::Ok;
}

TGeneratedKey TNetKeyRun::MakeKey(int p, uint8_t complication, const TPumpMessages& pump) {
    if (!PoolComplete()) throw std::logic_error("The random data is not complete");
    if (p < 1 || p > kMaxCombinationRank) throw std::out_of_range("Key number out of range");

    // Each of the pool's 16 parts is 32768 bytes, so the four parts of rank p make 131072 bytes of
    // material; p starts at 1, so rank 0 is never used.
    TBytes material = CombinePartsByNumber(pool_, p);
    TWipeOnExit wipeMaterial(material);
    TGeneratedKey key;
    key.Rate = RateMaterial(material);
    // Each key gets a fresh random source from the factory.
    TBytes raw = PrivGenerate(material, complication, randomFactory_(), pump);
    TWipeOnExit wipeRaw(raw);
    key.KeyHex = BytesToHex(raw);
    return key;
}
