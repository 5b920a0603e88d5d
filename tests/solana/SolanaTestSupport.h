#pragma once
// Shared pieces of the Solana tests: the python3-nacl vectors of data/, and Base64 and
// Ed25519 verification through OpenSSL (independent of the product's libsodium use).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Hex.h"
#include "tests/support/OpenSslEd25519.h"

struct TransferVector {
    TBytes seed;
    TBytes publicKey;
    std::string address;
    std::string secretText;
    std::string receiver;
    uint64_t lamports = 0;
    std::string blockhash;
    TBytes message;
    TBytes transaction;
};

inline std::vector<TransferVector> LoadTransferVectors() {
    std::ifstream file(ZD_TEST_DATA_DIR "/transfer_vectors.txt");
    std::vector<TransferVector> vectors;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string seed, pub, msg, tx;
        TransferVector v;
        in >> seed >> pub >> v.address >> v.secretText >> v.receiver >> v.lamports >> v.blockhash >> msg >> tx;
        v.seed = NewHexToBytes(seed);
        v.publicKey = NewHexToBytes(pub);
        v.message = NewHexToBytes(msg);
        v.transaction = NewHexToBytes(tx);
        vectors.push_back(std::move(v));
    }
    return vectors;
}
