// AES text encryption: the Base64 shape, the tag, every failure giving "Error", the
// padding rules, and the engine cross-checked against OpenSSL's AES-256-ECB.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <random>
#include <string>

#include "crypto/hash/CryptoExceptions.h"
#include "platform/Base64.h"
#include "security/core/AesText.h"

namespace {

// The 64-character hex text that CryptAES256 encrypts here. Together with its 64-character tag the
// plaintext is 128 bytes, so PKCS#7 adds one whole 16-byte block, giving 144 bytes.
const std::string kKey = "0F1E2D3C4B5A69788796A5B4C3D2E1F00112233445566778899AABBCCDDEEFF0";

// A reference digest from OpenSSL's one-shot SHA256. It is used as the AES key, the same key the
// last check of EngineMatchesOpenSslAes256Ecb shows CryptAES256 deriving from a password.
TBytes Sha256Of(const std::string& text) {
    TBytes digest(32);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return digest;
}

// An independent AES-256-ECB with OpenSSL's default PKCS#7 padding. The output holds input + 32
// bytes because update plus final write at most input + 16. On decrypt, a bad padding makes final
// fail, which throws here.
TBytes OpenSslEcb(bool encrypt, const TBytes& key, const TBytes& input) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    TBytes out(input.size() + 32);
    int n1 = 0, n2 = 0;
    EVP_CipherUpdate(ctx, out.data(), &n1, input.data(), static_cast<int>(input.size()));
    int ok = EVP_CipherFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) throw std::runtime_error("openssl final failed");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

// Splits only on CR LF. A text without any CR LF gives one part, and a trailing CR LF gives an
// empty last part; for example "a\r\nb" gives {"a", "b"}.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find("\r\n", start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 2;
    }
    return parts;
}

}  // namespace

TEST(AesText, KeyTextGivesThreeBase64LinesOf76_76_40AndComesBack) {
    // Non-ASCII UTF-8 passwords change only the derived key, never the output size.
    for (const std::string pass : {"Short1!", "A much longer key-file password: 0123456789", "пароль Ä"}) {
        std::string enc = CryptAES256(kKey, pass);
        // 144 bytes make 192 Base64 characters, broken as 76 + 76 + 40. The two CR LF pairs
        // between the lines bring this to 196, with no break after the last line.
        ASSERT_EQ(enc.size(), 196u);
        auto lines = SplitCrLf(enc);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].size(), 76u);
        EXPECT_EQ(lines[1].size(), 76u);
        EXPECT_EQ(lines[2].size(), 40u);
        EXPECT_EQ(enc, CryptAES256(kKey, pass));  // no random element
        EXPECT_EQ(DecryptAES256(enc, pass), kKey);
    }
}

TEST(AesText, EveryFailureGivesError) {
    const std::string pass = "Correct-Horse-Battery-9";
    std::string enc = CryptAES256(kKey, pass);
    EXPECT_EQ(DecryptAES256(enc, "Correct-Horse-Battery-8"), "Error");
    EXPECT_EQ(DecryptAES256(enc, ""), "Error");
    // Flips one character at the start, the middle and inside the last line. Each flip keeps the
    // text valid Base64, so the refusal comes from decryption or the tag, not from decoding.
    for (size_t at : {size_t{0}, size_t{100}, enc.size() - 3}) {
        std::string changed = enc;
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        EXPECT_EQ(DecryptAES256(changed, pass), "Error") << at;
    }
    EXPECT_EQ(DecryptAES256(enc.substr(0, enc.size() - 4), pass), "Error");  // not whole blocks
    EXPECT_EQ(DecryptAES256(enc + "*", pass), "Error");                      // not Base64
    EXPECT_EQ(DecryptAES256("", pass), "Error");

    // Exactly 64 characters after decryption: an empty text with its tag.
    TAESCrypto crypto(Sha256Of(pass));
    // The tag of the empty text alone matches that text, so this refusal comes from the length
    // rule, not from a tag mismatch.
    std::string emptyTagged = crypto.Encrypt(Sha256HexOfText(""));
    EXPECT_EQ(DecryptAES256(emptyTagged, pass), "Error");
    // The same text with one more character is accepted.
    EXPECT_EQ(DecryptAES256(crypto.Encrypt(std::string("x").append(Sha256HexOfText("x"))), pass), "x");
    // A tag in upper case is rejected.
    std::string upper = Sha256HexOfText(kKey);
    // The cast to unsigned char keeps std::toupper defined for any char value.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The text and digest are the same and only the letter case differs, so the tag comparison is
    // case-sensitive.
    EXPECT_EQ(DecryptAES256(crypto.Encrypt(kKey + upper), pass), "Error");
}

TEST(AesText, EngineMatchesOpenSslAes256Ecb) {
    // A fixed seed makes every round reproducible. Lengths 0 to 90 cover empty text, whole blocks
    // and partial blocks.
    std::mt19937 rng(5103);
    std::uniform_int_distribution<int> byte(0, 255), len(0, 90);
    for (int round = 0; round < 50; ++round) {
        TBytes key(32);
        for (auto& b : key) b = static_cast<uint8_t>(byte(rng));
        std::string text(static_cast<size_t>(len(rng)), ' ');
        // Printable ASCII only, codes 32 to 126.
        for (char& c : text) c = static_cast<char>(32 + byte(rng) % 95);
        TAESCrypto crypto(key);
        std::string ours = crypto.Encrypt(text);
        TBytes reference = OpenSslEcb(true, key, TBytes(text.begin(), text.end()));
        // Comparing against the library encoder at its standard line length also checks where the
        // line breaks fall.
        ASSERT_EQ(ours, zd::Base64Encode(reference, zd::kBase64LineLength)) << round;
        ASSERT_EQ(crypto.Decrypt(ours), text);
        // value() throws if the decoder returned nothing.
        TBytes back = OpenSslEcb(false, key, zd::Base64Decode(ours).value());
        ASSERT_EQ(std::string(back.begin(), back.end()), text);
    }
    // CryptAES256 is TAESCrypto under SHA-256 of the password over text + tag.
    const std::string pass = "another password";
    // kKey followed by its hex tag: the 128-byte plaintext CryptAES256 encrypts.
    TBytes plain(kKey.begin(), kKey.end());
    std::string tag = Sha256HexOfText(kKey);
    plain.insert(plain.end(), tag.begin(), tag.end());
    EXPECT_EQ(CryptAES256(kKey, pass),
              zd::Base64Encode(OpenSslEcb(true, Sha256Of(pass), plain), zd::kBase64LineLength));
}

TEST(AesText, KeyLengthAndPaddingErrors) {
    try {
        // FAIL() is reached only if the 16-byte key is accepted.
        TAESCrypto crypto(TBytes(16, 1));
        FAIL();
    } catch (const EAESCryptoError& e) {
        EXPECT_STREQ(e.what(), "Ключ должен быть 32 байта (256 бит) для AES-256.");
    }
    // A pad byte of 0, or one above the block size (17), gets one message. Pad bytes that differ
    // from the last byte, or a pad value longer than the data ({2,3} and {4,4,4}), get the other.
    struct {
        TBytes data;
        const char* message;
    } bad[] = {
        {{}, "Данные пусты, невозможно удалить паддинг."},
        {{1, 2, 0}, "Неверный паддинг."},
        {TBytes(17, 17), "Неверный паддинг."},
        {{5, 5, 3, 3, 3, 2, 3}, "Некорректный паддинг."},
        {{2, 3}, "Некорректный паддинг."},
        {{4, 4, 4}, "Некорректный паддинг."},  // longer than the data
    };
    for (const auto& c : bad) {
        try {
            TAESCrypto::RemovePKCS7Padding(c.data);
            ADD_FAILURE() << c.message;
        } catch (const EAESCryptoError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A whole block of 16s strips to nothing; {9,8,2,2} loses its two 2s.
    EXPECT_TRUE(TAESCrypto::RemovePKCS7Padding(TBytes(16, 16)).empty());
    EXPECT_EQ(TAESCrypto::RemovePKCS7Padding({9, 8, 2, 2}), (TBytes{9, 8}));
    // Adding always appends 1 to 16 bytes: empty input gets a full block, 15 bytes get a single 1,
    // and 16 bytes grow to 32.
    EXPECT_EQ(TAESCrypto::AddPKCS7Padding({}, 16), TBytes(16, 16));
    EXPECT_EQ(TAESCrypto::AddPKCS7Padding(TBytes(15, 0), 16).back(), 1);
    EXPECT_EQ(TAESCrypto::AddPKCS7Padding(TBytes(16, 0), 16).size(), 32u);
}

TEST(AesText, TextThatIsNotBase64RaisesItsOwnError) {
    // The decoder is platform/Base64.h; the AES layer names the fault in its own errors.
    TAESCrypto crypto(TBytes(32, 7));
    try {
        // Three characters are not a multiple of four.
        crypto.Decrypt("Zm9");
        ADD_FAILURE() << "no exception";
    } catch (const EAESCryptoError& e) {
        EXPECT_STREQ(e.what(), "Invalid Base64 length");
    }
    try {
        // The length is right, but '$' is outside the Base64 alphabet.
        crypto.Decrypt("Zm9$");
        ADD_FAILURE() << "no exception";
    } catch (const EAESCryptoError& e) {
        EXPECT_STREQ(e.what(), "Invalid Base64 character");
    }
}

TEST(AesText, CipherTextOfPartialBlocksFailsInTheDriver) {
    // Valid Base64 of 15 and 33 bytes: the buffered driver refuses the last partial block.
    TAESCrypto crypto(TBytes(32, 7));
    // 15 bytes is under one block and 33 is one byte past two. Decoding succeeds, and the
    // exception type is the driver's, not EAESCryptoError.
    for (size_t length : {size_t{15}, size_t{33}}) {
        try {
            crypto.Decrypt(zd::Base64Encode(TBytes(length, 0x5A), zd::kBase64LineLength));
            ADD_FAILURE() << length;
        } catch (const EDataLengthCryptoException& e) {
            EXPECT_STREQ(e.what(), "Data not Block Size Aligned") << length;
        }
    }
}
