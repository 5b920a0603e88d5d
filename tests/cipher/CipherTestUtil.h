#pragma once
// Small helpers shared by the cipher tests: hex text and OpenSSL's AES-ECB as reference.
#include <openssl/evp.h>

#include <cstdint>
#include <string>

#include "platform/Bytes.h"
#include "tests/support/HexText.h"

// AES-ECB without padding by OpenSSL; the key size (16, 24 or 32 bytes) picks the variant.
inline TBytes OpenSslEcb(bool encrypt, const TBytes& key, const TBytes& data) {
    const EVP_CIPHER* c = key.size() == 16   ? EVP_aes_128_ecb()
                          : key.size() == 24 ? EVP_aes_192_ecb()
                                             : EVP_aes_256_ecb();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, c, nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    TBytes out(data.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_CipherUpdate(ctx, out.data(), &n1, data.data(), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}
