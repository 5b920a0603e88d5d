#pragma once
// A minimal DER encoder (ITU-T X.690) for what ECDSA signatures need: INTEGER and
// SEQUENCE, with definite lengths in the shortest form.
//
//   DerEncodeSignature(r, s) = 30 len 02 len(r) r 02 len(s) s
//
// An INTEGER carries the value's minimal two's complement bytes, so a non-negative value
// whose top bit is set gets one leading 00 byte and no other leading zeros appear.
#include <vector>

#include "crypto/ec/bigint/BigInteger.h"
#include "platform/Bytes.h"

// The length octets: one byte below 128, else 0x80 + count followed by the count bytes.
TBytes DerEncodeLength(size_t length);

// Tag 0x02, length, minimal two's complement bytes. An uninitialised value raises
// EArgumentNilCryptoException "BigInteger Not Initialized".
TBytes DerEncodeInteger(const TBigInteger& value);

// Tag 0x30, length, the already encoded elements in order.
TBytes DerEncodeSequence(const std::vector<TBytes>& encodedElements);

// SEQUENCE { INTEGER r, INTEGER s }.
TBytes DerEncodeSignature(const TBigInteger& r, const TBigInteger& s);
