/*
 * Encrypts and decrypts text with AES-256. TAESCrypto pads the text's bytes with PKCS#7, runs them
 * through a buffered AES block cipher in RunCipher, and writes the result as line-wrapped Base64.
 * Decrypt undoes each step and then insists that the result is UTF-8. CryptAES256 and
 * DecryptAES256 take the key from the SHA-256 of the password, add a 64-character hex SHA-256 tag
 * of the text before encrypting, and check that tag after decrypting. Failures in CryptAES256 go
 * to one process-wide reporter, which a mutex guards. Intermediate byte copies are wiped through
 * ZeroBytes, ZeroString and TWipeOnExit.
 */
#include "security/core/AesText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "crypto/hash/AesEngine.h"
#include "crypto/hash/BufferedBlockCipher.h"
#include "crypto/hash/KeyParameter.h"
#include "crypto/hash/Sha256.h"
#include "platform/Base64.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"

namespace {

// Function-local statics are built on first use, so the lock and the reporter exist whatever order
// other units' static initializers run in.
std::mutex& ReporterLock() {
    static std::mutex lock;
    return lock;
}

TAesErrorReporter& Reporter() {
    static TAesErrorReporter reporter;
    return reporter;
}

// The reporter is copied under the lock and called after the lock is released. A reporter that
// itself calls SetAesErrorReporter therefore cannot deadlock, and a concurrent swap cannot destroy
// the function while it runs.
void Report(const std::string& message) {
    TAesErrorReporter reporter;
    {
        std::lock_guard<std::mutex> guard(ReporterLock());
        reporter = Reporter();
    }
    if (reporter) reporter(message);
    else std::cerr << message << '\n';
}

// Gives the dynamic type's demangled name for the "<class name>: <message>" report. When
// demangling fails (status not 0), the raw mangled name is used. The buffer that __cxa_demangle
// allocates is released with free.
std::string ClassName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && plain) ? plain : mangled;
    std::free(plain);
    return name;
}

TBytes TextBytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

// True when bytes are well-formed UTF-8.
bool IsUtf8(const TBytes& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t b = bytes[i];
        size_t extra;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else return false;
        // All extra continuation bytes must lie inside the buffer. Example: size 3, i = 1, extra =
        // 2 gives 3 >= 3, so the sequence is refused as truncated.
        if (i + extra >= bytes.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Output is sized by GetOutputSize. ProcessBytes and DoFinal append in turn, and the buffer is
// then cut to the length actually produced. The cipher adds no padding, so Encrypt pads first. The
// key parameter is cleared on both paths, and the partial output is zeroed before an error is
// rethrown.
TBytes RunCipher(const TBytes& key, bool forEncryption, const TBytes& input) {
    auto engine = std::make_shared<TAesEngine>();
    TBufferedBlockCipher cipher(engine);
    auto parameter = std::make_shared<TKeyParameter>(key);
    cipher.Init(forEncryption, parameter);
    TBytes output(static_cast<size_t>(cipher.GetOutputSize(static_cast<int32_t>(input.size()))));
    try {
        int32_t length = cipher.ProcessBytes(input, 0, static_cast<int32_t>(input.size()), output, 0);
        length += cipher.DoFinal(output, length);
        output.resize(static_cast<size_t>(length));
    } catch (...) {
        ZeroBytes(output);
        parameter->Clear();
        throw;
    }
    parameter->Clear();
    return output;
}

}  // namespace

// Swapping under the lock hands back the previous reporter. An empty function restores output to
// standard error, because Report tests the reporter before calling it.
TAesErrorReporter SetAesErrorReporter(TAesErrorReporter reporter) {
    std::lock_guard<std::mutex> guard(ReporterLock());
    std::swap(Reporter(), reporter);
    return reporter;
}

std::string Sha256HexOfText(const std::string& text) {
    TBytes digest = Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::string hex = NewBytesToHex(digest);
    ZeroBytes(digest);
    return hex;
}

// Only a 32-byte key is accepted. The copy kept in FKey is wiped by the destructor.
TAESCrypto::TAESCrypto(const TBytes& Key) {
    if (Key.size() != 32) throw EAESCryptoError("Ключ должен быть 32 байта (256 бит) для AES-256.");
    FKey = Key;
}

TAESCrypto::~TAESCrypto() { ZeroBytes(FKey); }

// Always adds 1 to BlockSize bytes, each equal to the count. Example with block 16: 20 bytes get
// 12 bytes of 0x0C, while 16 bytes get a whole extra block of 0x10.
TBytes TAESCrypto::AddPKCS7Padding(const TBytes& Data, int BlockSize) {
    if (BlockSize < 1 || BlockSize > 255) throw EAESCryptoError("Invalid block size");
    size_t n = static_cast<size_t>(BlockSize) - Data.size() % static_cast<size_t>(BlockSize);
    TBytes out;
    out.reserve(Data.size() + n);
    out.assign(Data.begin(), Data.end());
    out.insert(out.end(), n, static_cast<uint8_t>(n));
    return out;
}

// The pad length must be 1 to 16, which is the AES block and not a parameter. All that many
// trailing bytes must equal it: "... 03 03 03" loses three bytes.
TBytes TAESCrypto::RemovePKCS7Padding(const TBytes& Data) {
    if (Data.empty()) throw EAESCryptoError("Данные пусты, невозможно удалить паддинг.");
    uint8_t n = Data.back();
    if (n == 0 || n > 16) throw EAESCryptoError("Неверный паддинг.");
    // This check comes before the loop, because Data.size() - n would wrap for a pad longer than
    // the data.
    if (n > Data.size()) throw EAESCryptoError("Некорректный паддинг.");
    for (size_t i = Data.size() - n; i < Data.size(); ++i)
        if (Data[i] != n) throw EAESCryptoError("Некорректный паддинг.");
    return TBytes(Data.begin(), Data.end() - n);
}

std::string TAESCrypto::Encrypt(const std::string& PlainText) {
    TBytes plain = TextBytes(PlainText);
    TWipeOnExit wipePlain(plain);
    TBytes padded = AddPKCS7Padding(plain, 16);
    TWipeOnExit wipePadded(padded);
    return zd::Base64Encode(RunCipher(FKey, true, padded), zd::kBase64LineLength);
}

std::string TAESCrypto::Decrypt(const std::string& CipherText) {
    zd::TBase64Error error = zd::TBase64Error::None;
    std::optional<TBytes> decoded = zd::Base64Decode(CipherText, &error);
    if (!decoded)
        throw EAESCryptoError(error == zd::TBase64Error::BadLength ? "Invalid Base64 length"
                                                                   : "Invalid Base64 character");
    TBytes cipher = std::move(*decoded);
    TBytes plain = RunCipher(FKey, false, cipher);
    TWipeOnExit wipePlain(plain);
    TBytes unpadded = RemovePKCS7Padding(plain);
    TWipeOnExit wipeUnpadded(unpadded);
    // Bytes that decrypt and unpad but are not UTF-8 raise instead of being returned as text.
    if (!IsUtf8(unpadded))
        throw EAESCryptoError("No mapping for the Unicode character exists in the target multi-byte code page.");
    return std::string(unpadded.begin(), unpadded.end());
}

namespace {

// The cipher under SHA-256 of the password's UTF-8 bytes; the hashed key is wiped
// however this ends.
std::unique_ptr<TAESCrypto> CipherOfPassword(const std::string& Pass) {
    // The 32-byte digest meets the constructor's length rule for any password, including an empty
    // one.
    TBytes key = Sha256(reinterpret_cast<const uint8_t*>(Pass.data()), Pass.size());
    TWipeOnExit wipeKey(key);
    return std::make_unique<TAESCrypto>(key);
}

}  // namespace

// Example: a 64-character text plus the 64-character tag is 128 bytes. That earns a full padding
// block, giving 144 bytes and 192 Base64 characters in lines of 76, 76 and 40 joined by two CR LF,
// 196 in all.
std::string CryptAES256(const std::string& Text, const std::string& Pass) {
    try {
        std::unique_ptr<TAESCrypto> crypto = CipherOfPassword(Pass);
        std::string tagged = Text + Sha256HexOfText(Text);
        TWipeOnExit wipeTagged(tagged);
        return crypto->Encrypt(tagged);
    } catch (const std::exception& error) {
        Report(ClassName(error) + ": " + error.what());
    } catch (...) {
        Report("Exception: unknown error");
    }
    // Reached only after an exception has been reported; the empty text tells the caller that
    // encryption failed.
    return {};
}

std::string DecryptAES256(const std::string& EncryptedText, const std::string& Pass) {
    std::string decrypted;
    std::string text;
    std::string result = "Error";
    try {
        decrypted = CipherOfPassword(Pass)->Decrypt(EncryptedText);
        // Only a decryption longer than the 64-character tag is split. The tag must equal the hash
        // of the text before it, otherwise result stays "Error".
        if (decrypted.size() > 64) {
            text = decrypted.substr(0, decrypted.size() - 64);
            std::string tag = decrypted.substr(decrypted.size() - 64);
            if (tag == Sha256HexOfText(text)) result = text;
        }
    } catch (...) {
        result = "Error";
    }
    // The intermediate copies are wiped on every path; only result leaves this function.
    ZeroString(decrypted);
    ZeroString(text);
    return result;
}
