/*
 * Builds variants, writes values as upper-case hex text, checks and reads hex text, and computes
 * the hashes used by the EVM code. The RLP encoder turns elements into text with toHex and back
 * into bytes with fromHex, and transaction amounts are written with the amount form of toHex.
 * fromHex also reads private keys, so its working copy is wiped when it returns and when it
 * raises.
 */
#include "chains/evm/evm.utils.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "crypto/hash/DigestUtilities.h"
#include "crypto/hash/HashFactory.h"
#include "crypto/hash/Sha256.h"
#include "platform/Hex.h"
#include "platform/Strings.h"

namespace evm {

TVariant TVariant::Integer(int32_t v) {
    TVariant r;
    r.FKind = TKind::Integer;
    // Both integer kinds share the 64-bit FInt; the 32-bit value is widened on store.
    r.FInt = v;
    return r;
}

TVariant TVariant::Int64(int64_t v) {
    TVariant r;
    r.FKind = TKind::Int64;
    r.FInt = v;
    return r;
}

TVariant TVariant::Double(double v) {
    TVariant r;
    r.FKind = TKind::Double;
    r.FDouble = v;
    return r;
}

TVariant TVariant::Text(std::string v) {
    TVariant r;
    r.FKind = TKind::Text;
    r.FText = std::move(v);
    return r;
}

TVariant TVariant::Array(std::vector<TVariant> v) {
    TVariant r;
    r.FKind = TKind::Array;
    r.FArray = std::move(v);
    return r;
}

namespace {

// "0" becomes no digits; an odd number of digits gets a "0" in front.
std::string pad(const std::string& digits) {
    // Zero gets no digits, so a zero integer encodes as the empty byte string.
    if (digits == "0") return std::string();
    if (digits.size() % 2 != 0) return "0" + digits;
    return digits;
}

std::string HexDigitsOf(uint64_t v) {
    char buf[17];
    // 17 characters hold the 16 hex digits of the largest uint64_t plus the terminator.
    std::snprintf(buf, sizeof buf, "%" PRIX64, v);
    return buf;
}

}  // namespace

std::string toHex(const TBytes& buf) { return toHex("0x", buf); }

std::string toHex(const std::string& prefix, const TBytes& buf) { return prefix + BytesToHex(buf); }

std::string toHex(const std::string& str) {
    // Text already in "0x"-hex form passes through unchanged; "ab" becomes "0x6162".
    if (isHex(str)) return str;
    return toHex(TBytes(str.begin(), str.end()));
}

std::string toHex(const char* str) { return toHex(std::string(str)); }

std::string toHex(const TElement& val) {
    // A negative int32 is cast to uint32 first, so -1 gives "0xFFFFFFFF" (4 bytes), not 8.
    if (const auto* i = std::get_if<int32_t>(&val)) return "0x" + pad(HexDigitsOf(static_cast<uint32_t>(*i)));
    if (const auto* i = std::get_if<int64_t>(&val)) return "0x" + pad(HexDigitsOf(static_cast<uint64_t>(*i)));
    if (const auto* s = std::get_if<std::string>(&val)) return toHex(*s);
    return std::string();
}

std::string toHex(const TBigAmount& Int, TToHexOptions options) {
    std::string digits;
    if (Int.IsZero()) {
        // assign(1, '0'), not = "0": GCC 12 misreads that as an overlapping copy (-Wrestrict).
        if (options & zeroAs0x0) digits.assign(1, '0');
    } else {
        // For -1 this is Infinite minus 1: 63 'F' digits followed by 'E'.
        digits = Int.Sign() < 0 ? Infinite().Subtract(Int.Abs()).ToHex() : Int.ToHex();
        // With padToEven, "123" becomes "0123".
        if ((options & padToEven) && digits.size() % 2 != 0) digits = "0" + digits;
    }
    return (options & noPrefix) ? digits : "0x" + digits;
}

bool isHex(const std::string& str) { return isHex("0x", str); }

bool isHex(const std::string& prefix, const std::string& str) {
    // Text shorter than 2 characters fails even with an empty prefix; "0x" alone passes.
    if (str.size() < 2 || str.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(str[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    for (size_t i = prefix.size(); i < str.size(); ++i) {
        if (HexDigitValue(str[i]) < 0) return false;
    }
    return true;
}

TBytes fromHex(const std::string& hex) {
    std::string text = zd::Trim(hex);
    while (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    // "abc" becomes "0abc", giving the bytes 0x0A 0xBC.
    if (text.size() % 2 != 0) text.insert(text.begin(), '0');
    // The text may be a private key: wipe the working copy on every path.
    try {
        TBytes bytes = HexToBytes(text);
        ZeroString(text);
        return bytes;
    } catch (...) {
        ZeroString(text);
        throw;
    }
}

TBytes sha3(const TBytes& data) { return THashFactory::TCrypto::CreateKeccak_256()->ComputeBytes(data)->GetBytes(); }

TBytes sha256(const TBytes& data) { return Sha256(data); }

TBytes hash160(const TBytes& data) {
    IDigestPtr ripemd = TDigestUtilities::GetDigest("RIPEMD160");
    const TBytes inner = sha256(data);
    // The SHA-256 digest is fed to RIPEMD-160, and DoFinal returns its 20-byte hash.
    ripemd->BlockUpdate(inner, 0, static_cast<int32_t>(inner.size()));
    return ripemd->DoFinal();
}

}  // namespace evm
