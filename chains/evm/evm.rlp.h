#pragma once
// Recursive Length Prefix encoding of the EVM code's values.
//
// Non-variant elements become bytes through their hex text: an integer its big-endian
// bytes without leading zeros (zero: no bytes), a "0x"-hex text the bytes it spells, any
// other text its UTF-8 bytes, any other kind no bytes. A variant encodes by its type: an
// empty variant gives nothing at all (so an array holding only empty variants is the
// empty list 0xC0).
#include <cstdint>
#include <string>
#include <vector>

#include "chains/evm/evm.h"
#include "chains/evm/evm.utils.h"
#include "platform/Bytes.h"

namespace evm {

// len + offset for len <= 55; otherwise offset + 55 + n followed by the n big-endian
// bytes of len ("RLP input is too long" for len >= 256^8, which a 64-bit length cannot
// reach). offset is 0x80 for strings and 0xC0 for lists.
IResultPtr<TBytes> encodeLength(uint64_t len, uint8_t offset);

// A single byte below 0x80 as itself; otherwise the string prefix and the bytes.
IResultPtr<TBytes> encodeItem(const TBytes& item);
// Empty: no bytes; Integer: encode(int32); Text: encode(text); Array: the list of its
// encoded elements; any other type: "Cannot RLP-encode item".
IResultPtr<TBytes> encodeItem(const TVariant& item);

IResultPtr<TBytes> encode(int32_t item);
IResultPtr<TBytes> encode(int64_t item);
IResultPtr<TBytes> encode(const std::string& item);
IResultPtr<TBytes> encode(const char* item);
IResultPtr<TBytes> encode(const TElement& item);
// The list of the encoded elements; the first error is returned unchanged.
IResultPtr<TBytes> encode(const std::vector<TElement>& items);

}  // namespace evm
