/*
 * Builds Solana key pairs, legacy single-transfer messages and their signed transactions, and
 * reads the first signature back out of a Base64 transaction. CreateRawTransactionSolana3 checks
 * and decodes its four Base58 inputs through Decode32 before it lays out the message bytes.
 * SignRawTransactionSolana2 then puts a one-entry signature list in front of that message. Both
 * libsodium callers go through RequireSodium first, so they refuse to work until the library has
 * started. GetPublicKeyAndAddressSolana wipes its secret locals before each of its returns.
 */
#include "chains/solana/solana2.h"

#include <sodium.h>

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "chains/solana/Base58Utils.h"
#include "chains/solana/SolanaStartup.h"
#include "platform/Base58.h"
#include "platform/Base64.h"

namespace {

// Readable class name of an exception object ("ESolanaError", "std::bad_alloc").
std::string ExceptionClassName(const std::exception& error) {
    // __cxa_demangle allocates its result with malloc, so the unique_ptr releases it with
    // std::free; when demangling fails (status not 0), the raw typeid name is returned instead.
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// 32 decoded bytes of a Base58 text, or raises lengthMessage. A text too long for 32
// bytes is refused by its length before it is decoded (after the alphabet, so that a bad
// character keeps its own message).
TBytes Decode32(const std::string& text, const char* lengthMessage) {
    if (!zd::IsBase58Alphabet(text)) throw ESolanaError("Invalid Base58 character");
    if (text.size() > zd::Base58MaxTextLength(32)) throw ESolanaError(lengthMessage);
    TBytes bytes = Base58ToBytes(text);
    // A text that passes the length bound can still decode to fewer or more than 32 bytes; both
    // cases get lengthMessage rather than a Base58 message.
    if (bytes.size() != 32) throw ESolanaError(lengthMessage);
    return bytes;
}

void Append(TBytes& out, const TBytes& part) { out.insert(out.end(), part.begin(), part.end()); }

}  // namespace

std::string GetPublicKeyAndAddressSolana(const TBytes& PrivKey, std::string& StrPublicKey, std::string& StrAddress,
                                         std::string& PrivKeySolana, TBytes& BytesPrivKeySolana) {
    std::array<uint8_t, kSolanaPublicKeySize> publicKey{};
    std::array<uint8_t, kSolanaSecretKeySize> secretKey{};
    TBytes secret;
    std::string secretText;
    try {
        RequireSodium();
        // The seed length is checked after RequireSodium, so an unusable library is reported
        // before a bad seed.
        if (PrivKey.size() != kSolanaSeedSize) throw ESolanaError("Invalid seed length");
        // libsodium writes the 32-byte public key and the 64-byte secret key, which is the seed
        // followed by the public key.
        if (crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), PrivKey.data()) != 0) {
            SecureZero(secretKey.data(), secretKey.size());
            return "Error generating PublicKey for Solana";
        }
        TBytes publicBytes(publicKey.begin(), publicKey.end());
        secret.assign(secretKey.begin(), secretKey.end());
        SecureZero(secretKey.data(), secretKey.size());
        std::string publicHex = BytesToHex(publicBytes);
        std::string address = EncodeBase58(publicBytes);
        secretText = EncodeBase58(secret);
        // Everything is made; only now the outputs change. The old secret values are
        // wiped before their buffers can be released.
        StrPublicKey = std::move(publicHex);
        StrAddress = std::move(address);
        ZeroString(PrivKeySolana);
        PrivKeySolana = secretText;
        ZeroBytes(BytesPrivKeySolana);
        BytesPrivKeySolana = secret;
        ZeroString(secretText);
        ZeroBytes(secret);
        return "1";
    } catch (const std::exception& error) {
        SecureZero(secretKey.data(), secretKey.size());
        ZeroString(secretText);
        ZeroBytes(secret);
        // Example: a 31-byte seed returns "Error: ESolanaError: Invalid seed length".
        return "Error: " + ExceptionClassName(error) + ": " + error.what();
    }
}

TBytes Base58ToBytes(const std::string& text) {
    if (text.empty()) throw ESolanaError("Empty Base58 text");
    zd::TBase58Error error = zd::TBase58Error::None;
    std::optional<TBytes> bytes = zd::Base58Decode(text, nullptr, &error);
    if (!bytes) {
        // Every decode failure other than TooLong is reported as a bad character.
        throw ESolanaError(error == zd::TBase58Error::TooLong ? "Base58 text too long" : "Invalid Base58 character");
    }
    return std::move(*bytes);
}

std::string FirstSignatureOfTransaction(const std::string& base64Transaction) {
    std::optional<TBytes> bytes = zd::Base64Decode(base64Transaction);
    if (!bytes) return std::string();
    // compact-u16: seven bits a byte, at most three bytes.
    size_t pos = 0;
    unsigned count = 0;
    // The loop reads at most three bytes. Example: a leading 01 gives count 1 and pos 1, so the
    // first signature is bytes 1 to 64.
    for (int shift = 0; shift < 21; shift += 7) {
        if (pos >= bytes->size()) return std::string();
        const uint8_t b = (*bytes)[pos++];
        count |= static_cast<unsigned>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) break;
    }
    // A count of 0 means the transaction has no signature. Fewer than 64 bytes after the count
    // means the text is cut short. Both cases give the empty string. Only the first signature is
    // read, whatever the count is.
    if (count == 0 || bytes->size() - pos < kSolanaSignatureSize) return std::string();
    const auto first = bytes->begin() + static_cast<std::ptrdiff_t>(pos);
    return zd::Base58Encode(TBytes(first, first + kSolanaSignatureSize));
}

TBytes EncodeCompactU16_2(uint16_t value) {
    TBytes out;
    unsigned rest = value;
    for (;;) {
        // Example: 300 gives low 0x2C with rest 2, so the output is AC 02.
        uint8_t low = static_cast<uint8_t>(rest & 0x7F);
        rest >>= 7;
        if (rest == 0) {
            out.push_back(low);
            return out;
        }
        out.push_back(static_cast<uint8_t>(low | 0x80));
    }
}

TBytes ConcatBytes(std::initializer_list<TBytes> parts) {
    size_t total = 0;
    for (const TBytes& part : parts) total += part.size();
    TBytes out;
    // Reserving the summed size lets the appends run without reallocating.
    out.reserve(total);
    for (const TBytes& part : parts) Append(out, part);
    return out;
}

TBytes CreateTransferInstruction_2(uint64_t Amount) {
    // The little-endian u32 2 selects the System Program's transfer instruction.
    TBytes data = {0x02, 0x00, 0x00, 0x00};
    // Example: 1000 lamports (0x3E8) gives E8 03 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(Amount >> (8 * i)));
    return data;
}

TBytes CreateRawTransactionSolana3(const std::string& SenderAddress, const std::string& ReceiverAddress,
                                   uint64_t Amount, const std::string& RecentBlockhash) {
    TBytes from = Decode32(SenderAddress, "Invalid public key length");
    TBytes to = Decode32(ReceiverAddress, "Invalid public key length");
    // The System Program id goes through the same checks as the user texts and decodes to 32 zero
    // bytes.
    TBytes program = Decode32(kSolanaSystemProgramId, "Invalid public key length");
    TBytes blockhash = Decode32(RecentBlockhash, "Invalid blockhash length");
    // Sender and receiver must be two keys besides the System Program: the message lists
    // its three accounts once each, and the network refuses a message that lists a key
    // twice.
    if (to == from || to == program) throw ESolanaError(kSolanaAddressNotCorrect);
    TBytes data = CreateTransferInstruction_2(Amount);

    // The header matches the key order that follows. The sender is the only signer and is
    // writable, the receiver is writable and unsigned, and the program is the one read-only
    // unsigned key.
    TBytes message = {0x01, 0x00, 0x01};
    Append(message, EncodeCompactU16_2(3));
    Append(message, from);
    Append(message, to);
    Append(message, program);
    Append(message, blockhash);
    Append(message, EncodeCompactU16_2(1));
    message.push_back(0x02);  // program id index: the System Program
    Append(message, EncodeCompactU16_2(2));
    message.push_back(0x00);  // from
    message.push_back(0x01);  // to
    // The data is always 12 bytes, so this is the single byte 0C.
    Append(message, EncodeCompactU16_2(static_cast<uint16_t>(data.size())));
    Append(message, data);
    // Size: 3 header + 1 + 96 keys + 32 blockhash + 1 + 1 + 1 + 2 + 1 + 12 data = 150 bytes.
    return message;
}

TBytes SignRawTransactionSolana2(const TBytes& MessageBytes, const TBytes& PrivateKey) {
    RequireSodium();
    if (PrivateKey.size() != kSolanaSecretKeySize) throw ESolanaError("Invalid secret key length");
    TBytes signature(kSolanaSignatureSize);
    static const uint8_t kNoBytes = 0;  // a valid pointer for an empty message
    const uint8_t* message = MessageBytes.empty() ? &kNoBytes : MessageBytes.data();
    // The signature-length output is not needed, so nullptr is passed. PrivateKey is the 64-byte
    // seed-plus-public-key form that libsodium signs with.
    if (crypto_sign_ed25519_detached(signature.data(), nullptr, message, MessageBytes.size(), PrivateKey.data()) != 0) {
        throw ESolanaError("Signature generation failed");
    }
    // For the 150-byte transfer message this gives 1 + 64 + 150 = 215 bytes.
    return ConcatBytes({EncodeCompactU16_2(1), signature, MessageBytes});
}

TBytes PByteToTBytes(const uint8_t* Data, size_t Length) {
    // The function returns before Data + Length is formed, so a null Data is accepted when Length
    // is 0.
    if (Length == 0) return {};
    return TBytes(Data, Data + Length);
}
