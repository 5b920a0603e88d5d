/*
 * DefaultHttpGet sends one GET through a new zd::HttpClient, and TNetKeyRun stores the factory and
 * getter it is given and wipes pool_ when destroyed. The path, URL and message helpers return
 * empty strings, DownloadBlock reports DownloadFailed and MakeKey throws std::logic_error.
 */
#include "app/core/RandomBlocks.h"

#include "crypto/hash/SecureRandom.h"

// Temporary bodies: the real ones follow.
std::string BlockDownloadMessage(TBlockDownloadResult) { return {}; }
std::string RandomBlockPath(int) { return {}; }
std::string RandomBlockUrl(int) { return {}; }
zd::HttpResponse DefaultHttpGet(const std::string& url) { return zd::HttpClient().Get(url); }
TNetKeyRun::TNetKeyRun(TRandomFactory randomFactory, THttpGetter httpGet)
    : randomFactory_(std::move(randomFactory)), httpGet_(std::move(httpGet)) {}
TNetKeyRun::~TNetKeyRun() { ZeroBytes(pool_); }
void TNetKeyRun::ChooseBlockNumbers() {}
TBlockDownloadResult TNetKeyRun::DownloadBlock(int) { return TBlockDownloadResult::DownloadFailed; }
TGeneratedKey TNetKeyRun::MakeKey(int, uint8_t, const TPumpMessages&) { throw std::logic_error("not implemented yet"); }
