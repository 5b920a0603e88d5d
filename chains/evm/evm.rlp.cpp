/*
 * Turns integers, texts, variants and element lists into RLP bytes. A non-variant element is first
 * written as hex text and read back as raw bytes, encodeItem puts the string prefix in front of
 * them, and asList puts a list prefix in front of the joined element encodings; both prefixes come
 * from encodeLength. A failing result is passed up unchanged, so a list stops at its first bad
 * element.
 */
#include "chains/evm/evm.rlp.h"

namespace evm {

namespace {

using TBytesResult = TResult<TBytes>;

// Big-endian bytes of x without leading zeros.
TBytes toBinary(uint64_t x) {
    TBytes out;
    // Each step moves the lowest byte to the front: 0x012C gives {0x01, 0x2C}, and 0 gives no
    // bytes.
    for (; x != 0; x >>= 8) out.insert(out.begin(), static_cast<uint8_t>(x & 0xFF));
    return out;
}

// encodeLength(joined.size(), 0xC0) followed by joined.
IResultPtr<TBytes> asList(const TBytes& joined) {
    IResultPtr<TBytes> prefix = encodeLength(joined.size(), 0xC0);
    if (prefix->isErr()) return prefix;
    TBytes out = prefix->Value();
    out.insert(out.end(), joined.begin(), joined.end());
    return TBytesResult::Ok(std::move(out));
}

}  // namespace

IResultPtr<TBytes> encodeLength(uint64_t len, uint8_t offset) {
    // Short form: a 3-byte string with offset 0x80 gets the single prefix byte 0x83.
    if (len <= 55) return TBytesResult::Ok(TBytes{static_cast<uint8_t>(len + offset)});
    // Every uint64_t is below 256^8, the bound of the long form; longer input is refused
    // with "RLP input is too long" by construction of the length type.
    TBytes bin = toBinary(len);
    // Long form: for a 300-byte string bin is {0x01, 0x2C}, so the first byte is 0x80 + 55 + 2 =
    // 0xB9, followed by 0x01 0x2C.
    TBytes out{static_cast<uint8_t>(offset + 55 + bin.size())};
    out.insert(out.end(), bin.begin(), bin.end());
    return TBytesResult::Ok(std::move(out));
}

IResultPtr<TBytes> encodeItem(const TBytes& item) {
    // A lone byte such as 0x7F is its own encoding, while a lone 0x80 becomes 0x81 0x80; an empty
    // item becomes the single byte 0x80.
    if (item.size() == 1 && item[0] < 0x80) return TBytesResult::Ok(item);
    IResultPtr<TBytes> prefix = encodeLength(item.size(), 0x80);
    if (prefix->isErr()) return prefix;
    TBytes out = prefix->Value();
    out.insert(out.end(), item.begin(), item.end());
    return TBytesResult::Ok(std::move(out));
}

IResultPtr<TBytes> encodeItem(const TVariant& item) {
    switch (item.Kind()) {
        // An empty variant adds nothing to the enclosing list's bytes, not even 0x80.
        case TVariant::TKind::Empty: return TBytesResult::Ok(TBytes{});
        // The stored 64-bit value is cut to 32 bits before encoding.
        case TVariant::TKind::Integer: return encode(static_cast<int32_t>(item.AsInt()));
        case TVariant::TKind::Text: return encode(item.AsText());
        case TVariant::TKind::Array: {
            TBytes joined;
            for (const TVariant& element : item.AsArray()) {
                IResultPtr<TBytes> r = encodeItem(element);
                if (r->isErr()) return r;
                joined.insert(joined.end(), r->Value().begin(), r->Value().end());
            }
            return asList(joined);
        }
        default: return TBytesResult::Err(TBytes{}, "Cannot RLP-encode item");
    }
}

IResultPtr<TBytes> encode(int32_t item) { return encode(TElement(item)); }

IResultPtr<TBytes> encode(int64_t item) { return encode(TElement(item)); }

IResultPtr<TBytes> encode(const std::string& item) { return encode(TElement(item)); }

IResultPtr<TBytes> encode(const char* item) { return encode(TElement(std::string(item))); }

IResultPtr<TBytes> encode(const TElement& item) {
    if (const auto* v = std::get_if<TVariant>(&item)) return encodeItem(*v);
    // Non-variants go through hex text: the integer 5 becomes "0x05" and then the byte 0x05, while
    // a text such as "ab" that is not "0x"-hex becomes its UTF-8 bytes 0x61 0x62.
    return encodeItem(fromHex(toHex(item)));
}

IResultPtr<TBytes> encode(const std::vector<TElement>& items) {
    TBytes joined;
    for (const TElement& element : items) {
        IResultPtr<TBytes> r = encode(element);
        if (r->isErr()) return r;
        joined.insert(joined.end(), r->Value().begin(), r->Value().end());
    }
    return asList(joined);
}

}  // namespace evm
