#pragma once
// Shared pieces of the Solana tests: the python3-nacl vectors of data/, and Base64 and
// Ed25519 verification through OpenSSL (independent of the product's libsodium use).
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Hex.h"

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

inline std::string OpenSslBase64(const TBytes& data) {
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Standard Base64 with padding, or nullopt for text that is not.
inline std::optional<TBytes> OpenSslUnbase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    TBytes out(text.size() / 4 * 3);
    int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

inline bool OpenSslEd25519Verify(const TBytes& publicKey, const TBytes& message, const TBytes& signature) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()), EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}
