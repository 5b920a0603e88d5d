#include "security/core/AesText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "app/core/Helpers.h"
#include "crypto/hash/AesEngine.h"
#include "crypto/hash/BufferedBlockCipher.h"
#include "crypto/hash/KeyParameter.h"
#include "crypto/hash/Sha256.h"

namespace {

std::mutex& ReporterLock() {
    static std::mutex lock;
    return lock;
}

TAesErrorReporter& Reporter() {
    static TAesErrorReporter reporter;
    return reporter;
}

void Report(const std::string& message) {
    TAesErrorReporter reporter;
    {
        std::lock_guard<std::mutex> guard(ReporterLock());
        reporter = Reporter();
    }
    if (reporter) reporter(message);
    else std::cerr << message << '\n';
}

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
        if (b < 0x80) { ++i; continue; }
        if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
        else return false;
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

TBytes RunCipher(const TBytes& key, bool forEncryption, const TBytes& input) {
    auto engine = std::make_shared<TAesEngine>();
    TBufferedBlockCipher cipher(engine);
    auto parameter = std::make_shared<TKeyParameter>(key);
    cipher.Init(forEncryption, parameter);
    TBytes output(static_cast<size_t>(cipher.GetOutputSize(static_cast<int32_t>(input.size()))));
    try {
        int32_t length =
            cipher.ProcessBytes(input, 0, static_cast<int32_t>(input.size()), output, 0);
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

TAesErrorReporter SetAesErrorReporter(TAesErrorReporter reporter) {
    std::lock_guard<std::mutex> guard(ReporterLock());
    std::swap(Reporter(), reporter);
    return reporter;
}

std::string Base64Encode(const TBytes& data, size_t lineLength) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    flat.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t n = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) n |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) n |= data[i + 2];
        flat += kAlphabet[(n >> 18) & 63];
        flat += kAlphabet[(n >> 12) & 63];
        flat += i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=';
        flat += i + 2 < data.size() ? kAlphabet[n & 63] : '=';
    }
    if (lineLength == 0 || flat.size() <= lineLength) return flat;
    std::string lines;
    for (size_t i = 0; i < flat.size(); i += lineLength) {
        if (i > 0) lines += "\r\n";
        lines += flat.substr(i, lineLength);
    }
    return lines;
}

TBytes Base64Decode(const std::string& text) {
    std::string flat;
    for (char c : text)
        if (c != '\r' && c != '\n') flat += c;
    if (flat.size() % 4 != 0) throw EAESCryptoError("Invalid Base64 length");
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    TBytes out;
    out.reserve(flat.size() / 4 * 3);
    for (size_t i = 0; i < flat.size(); i += 4) {
        bool last = i + 4 == flat.size();
        int pad = 0;
        if (last && flat[i + 3] == '=') pad = (flat[i + 2] == '=') ? 2 : 1;
        uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            int v = (k >= 4 - pad) ? 0 : value(flat[i + k]);
            if (v < 0) throw EAESCryptoError("Invalid Base64 character");
            n = (n << 6) | static_cast<uint32_t>(v);
        }
        out.push_back(static_cast<uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n));
    }
    return out;
}

std::string Sha256HexOfText(const std::string& text) {
    TBytes digest = Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::string hex = NewBytesToHex(digest);
    ZeroBytes(digest);
    return hex;
}

TAESCrypto::TAESCrypto(const TBytes& Key) {
    if (Key.size() != 32) throw EAESCryptoError("Ключ должен быть 32 байта (256 бит) для AES-256.");
    FKey = Key;
}

TAESCrypto::~TAESCrypto() { ZeroBytes(FKey); }

TBytes TAESCrypto::AddPKCS7Padding(const TBytes& Data, int BlockSize) {
    if (BlockSize < 1 || BlockSize > 255) throw EAESCryptoError("Invalid block size");
    size_t n = static_cast<size_t>(BlockSize) - Data.size() % static_cast<size_t>(BlockSize);
    TBytes out;
    out.reserve(Data.size() + n);
    out.assign(Data.begin(), Data.end());
    out.insert(out.end(), n, static_cast<uint8_t>(n));
    return out;
}

TBytes TAESCrypto::RemovePKCS7Padding(const TBytes& Data) {
    if (Data.empty()) throw EAESCryptoError("Данные пусты, невозможно удалить паддинг.");
    uint8_t n = Data.back();
    if (n == 0 || n > 16) throw EAESCryptoError("Неверный паддинг.");
    if (n > Data.size()) throw EAESCryptoError("Некорректный паддинг.");
    for (size_t i = Data.size() - n; i < Data.size(); ++i)
        if (Data[i] != n) throw EAESCryptoError("Некорректный паддинг.");
    return TBytes(Data.begin(), Data.end() - n);
}

std::string TAESCrypto::Encrypt(const std::string& PlainText) {
    TBytes plain = TextBytes(PlainText);
    TBytes padded = AddPKCS7Padding(plain, 16);
    ZeroBytes(plain);
    TBytes cipher;
    try {
        cipher = RunCipher(FKey, true, padded);
    } catch (...) {
        ZeroBytes(padded);
        throw;
    }
    ZeroBytes(padded);
    return Base64Encode(cipher, 76);
}

std::string TAESCrypto::Decrypt(const std::string& CipherText) {
    TBytes cipher = Base64Decode(CipherText);
    TBytes plain = RunCipher(FKey, false, cipher);
    TBytes unpadded;
    try {
        unpadded = RemovePKCS7Padding(plain);
    } catch (...) {
        ZeroBytes(plain);
        throw;
    }
    ZeroBytes(plain);
    if (!IsUtf8(unpadded)) {
        ZeroBytes(unpadded);
        throw EAESCryptoError("No mapping for the Unicode character exists in the target multi-byte code page.");
    }
    std::string text(unpadded.begin(), unpadded.end());
    ZeroBytes(unpadded);
    return text;
}

std::string CryptAES256(const std::string& Text, const std::string& Pass) {
    try {
        TBytes key = Sha256(reinterpret_cast<const uint8_t*>(Pass.data()), Pass.size());
        std::unique_ptr<TAESCrypto> crypto;
        try {
            crypto = std::make_unique<TAESCrypto>(key);
        } catch (...) {
            ZeroBytes(key);
            throw;
        }
        ZeroBytes(key);
        std::string tagged = Text + Sha256HexOfText(Text);
        std::string result;
        try {
            result = crypto->Encrypt(tagged);
        } catch (...) {
            ZeroString(tagged);
            throw;
        }
        ZeroString(tagged);
        return result;
    } catch (const std::exception& error) {
        Report(ClassName(error) + ": " + error.what());
    } catch (...) {
        Report("Exception: unknown error");
    }
    return {};
}

std::string DecryptAES256(const std::string& EncryptedText, const std::string& Pass) {
    std::string decrypted;
    std::string text;
    std::string result = "Error";
    try {
        TBytes key = Sha256(reinterpret_cast<const uint8_t*>(Pass.data()), Pass.size());
        std::unique_ptr<TAESCrypto> crypto;
        try {
            crypto = std::make_unique<TAESCrypto>(key);
        } catch (...) {
            ZeroBytes(key);
            throw;
        }
        ZeroBytes(key);
        decrypted = crypto->Decrypt(EncryptedText);
        if (decrypted.size() > 64) {
            text = decrypted.substr(0, decrypted.size() - 64);
            std::string tag = decrypted.substr(decrypted.size() - 64);
            if (tag == Sha256HexOfText(text)) result = text;
        }
    } catch (...) {
        result = "Error";
    }
    ZeroString(decrypted);
    ZeroString(text);
    return result;
}
