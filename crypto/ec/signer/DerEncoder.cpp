/*
 * Builds DER byte strings from the inside out. DerEncodeLength makes the length octets, and Tagged
 * puts a tag and that length in front of some content. The INTEGER and SEQUENCE encoders both go
 * through Tagged, and DerEncodeSignature nests two INTEGERs inside one SEQUENCE.
 */
#include "crypto/ec/signer/DerEncoder.h"

#include "crypto/hash/CryptoExceptions.h"

TBytes DerEncodeLength(size_t length) {
    if (length < 0x80) return TBytes{static_cast<uint8_t>(length)};
    TBytes digits;
    // Each low byte is put at the front, so the digits come out big-endian with no leading zero.
    // For example, 300 gives 01 2C and so encodes as 82 01 2C, while 127 stays the single byte 7F.
    for (size_t v = length; v > 0; v >>= 8) digits.insert(digits.begin(), static_cast<uint8_t>(v & 0xFF));
    TBytes out{static_cast<uint8_t>(0x80 | digits.size())};
    out.insert(out.end(), digits.begin(), digits.end());
    return out;
}

namespace {

TBytes Tagged(uint8_t tag, const TBytes& content) {
    TBytes out{tag};
    TBytes length = DerEncodeLength(content.size());
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

}  // namespace

TBytes DerEncodeInteger(const TBigInteger& value) {
    if (!value.GetIsInitialized()) throw EArgumentNilCryptoException("BigInteger Not Initialized");
    return Tagged(0x02, value.ToByteArray());
}

TBytes DerEncodeSequence(const std::vector<TBytes>& encodedElements) {
    TBytes content;
    for (const TBytes& element : encodedElements) content.insert(content.end(), element.begin(), element.end());
    return Tagged(0x30, content);
}

TBytes DerEncodeSignature(const TBigInteger& r, const TBigInteger& s) {
    return DerEncodeSequence({DerEncodeInteger(r), DerEncodeInteger(s)});
}
