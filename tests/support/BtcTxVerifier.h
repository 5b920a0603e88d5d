#pragma once
// Test helpers of the Bitcoin explorer fakes: the independent verifier of a pushed
// transaction (tests/bitcoin/data/verify_tx.py: python3-bitcoinlib's BIP143 signature hash
// with python3-ecdsa) and the fake explorer's answer to a push the verifier judged.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/Json.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/FakeHttpServer.h"

// Runs the verifier on the request ({"pubkey", "prevouts", "tx"}); its JSON answer, or
// {"ok": false, "error": ...} when it could not run or did not answer JSON.
inline zd::Json RunBtcTxVerifier(const zd::Json& request) {
    char path[] = "/tmp/btc_verify_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return zd::Json{{"ok", false}, {"error", "mkstemp"}};
    close(fd);
    std::ofstream(path) << request.dump();
    std::string command = "/usr/bin/python3 " ZD_SOURCE_DIR "/tests/bitcoin/data/verify_tx.py " + std::string(path);
    const std::string output = CommandOutput(command);
    std::remove(path);
    auto json = zd::JsonParse(output);
    return json ? *json : zd::Json{{"ok", false}, {"error", "verifier output: " + output}};
}

// The push answer: 201 with {"tx": {"hash": txid}} when the verifier accepted the
// transaction, otherwise 400 with refusedBody.
inline void AnswerVerifiedPush(httplib::Response& res, const zd::Json& result, const std::string& refusedBody) {
    if (zd::JsonGet(result, "ok", false)) {
        res.status = 201;
        res.set_content(zd::Json{{"tx", {{"hash", result["txid"]}}}}.dump(), "application/json");
    } else {
        res.status = 400;
        res.set_content(refusedBody, "application/json");
    }
}
