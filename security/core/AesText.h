#pragma once
// AES-256 text encryption with an integrity tag: the encrypted part of every key-file
// line.
//
// TAESCrypto: AES-256 in ECB mode over the UTF-8 bytes of a text with PKCS#7 padding,
// written as Base64 in lines of 76 characters joined by CR LF (platform/Base64.h).
// CryptAES256 / DecryptAES256: key = SHA-256 of the password's UTF-8 bytes; the text is
// followed by the lower-case hex SHA-256 of its UTF-8 bytes before encrypting, and the
// tag is checked after decrypting. A 64-character text gives 196 characters.
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/Bytes.h"

// The errors TAESCrypto raises itself (key length, padding).
class EAESCryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TAESCrypto {
public:
    // key must be 32 bytes: "Ключ должен быть 32 байта (256 бит) для AES-256." otherwise.
    explicit TAESCrypto(const TBytes& Key);
    ~TAESCrypto();  // wipes the key
    TAESCrypto(const TAESCrypto&) = delete;
    TAESCrypto& operator=(const TAESCrypto&) = delete;

    std::string Encrypt(const std::string& PlainText);
    // Line breaks in the Base64 text are skipped; any other character that is not
    // Base64 raises. Raises on a length that is not whole blocks, a bad padding, or a
    // result that is not UTF-8.
    std::string Decrypt(const std::string& CipherText);

    static TBytes AddPKCS7Padding(const TBytes& Data, int BlockSize);
    static TBytes RemovePKCS7Padding(const TBytes& Data);

private:
    TBytes FKey;
};

// Lower-case hex SHA-256 of the UTF-8 bytes of text.
std::string Sha256HexOfText(const std::string& text);

// Encrypts Text (UTF-8) under Pass. Any error is reported through the AES error
// reporter as "<class name>: <message>" and gives the empty text.
std::string CryptAES256(const std::string& Text, const std::string& Pass);
// The decrypted text, or "Error" on any failure (never raises).
std::string DecryptAES256(const std::string& EncryptedText, const std::string& Pass);

// Where CryptAES256 reports its errors (the windows install a message box); by default
// they go to standard error. Returns the previous reporter.
using TAesErrorReporter = std::function<void(const std::string&)>;
TAesErrorReporter SetAesErrorReporter(TAesErrorReporter reporter);
