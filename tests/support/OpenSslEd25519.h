#pragma once
// Base64 and Ed25519 verification through OpenSSL: independent references of the Solana
// tests and of the fake Solana JSON-RPC endpoint (the product uses libsodium).
#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/Bytes.h"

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
