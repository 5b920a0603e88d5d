/*
 * Builds and signs legacy and type 2 transactions. Each function checks the receiver, builds the
 * field list, RLP-encodes the unsigned form, hashes it with Keccak-256 and signs the hash, then
 * appends v, r and s to the same fields and encodes again. Legacy adds chainId, 0, 0 only to the
 * form that is hashed, while type 2 puts the byte 0x02 in front of both the hashed payload and the
 * final bytes. The result is the final bytes as upper-case hex text.
 */
#include "chains/evm/evm.tx.h"

#include <stdexcept>
#include <vector>

#include "chains/evm/evm.keys.h"
#include "chains/evm/evm.rlp.h"
#include "chains/evm/evm.utils.h"

namespace evm {

namespace {

using TTextResult = TResult<std::string>;

const char* const kBadReceiver = "Address not correct";

// The amount fields are written with padToEven, so zero becomes "0x" and thus 0x80.
TElement Amount(const TBigAmount& v) { return TElement(toHex(v, padToEven)); }

TElement UnsignedBytes(const TBigInteger& v) {
    // r and s become unsigned bytes written as hex text, which encode reads back as a byte string.
    return TElement(toHex(TBigAmount::FromBigInteger(v).ToBytesUnsigned()));
}

TElement UnsignedBytes(uint64_t v) {
    TBytes out;
    // Zero gives no bytes, so a v of 0 is encoded as 0x80; 37 becomes the single byte 0x25.
    for (; v != 0; v >>= 8) out.insert(out.begin(), static_cast<uint8_t>(v & 0xFF));
    return TElement(toHex(out));
}

TECDsaSignature Sign(const TPrivateKey& from, const TBytes& hash) {
    TEthereumSigner signer;
    // ToParameters raises for a scalar outside the group, and nothing here catches it, so the
    // raise reaches the caller of the signing function.
    signer.Init(true, from.ToParameters());
    return signer.GenerateSignature(byteArrayToBytes32(hash));
}

}  // namespace

IResultPtr<std::string> signTransactionLegacy(uint64_t chainId, const TBigAmount& nonce, const TPrivateKey& from,
                                              const TAddress& to, const TBigAmount& value, const std::string& data,
                                              const TBigAmount& gasPrice, const TBigAmount& gasLimit) {
    // The receiver is checked before anything is encoded or signed, so a bad one never yields a
    // signature.
    if (!isValidAddress(to.Text())) return TTextResult::Err(std::string(), kBadReceiver);

    std::vector<TElement> fields = {Amount(nonce),       Amount(gasPrice), Amount(gasLimit),
                                    TElement(to.Text()), Amount(value),    TElement(data)};
    std::vector<TElement> unsignedTx = fields;
    // For chainId 56 this becomes "0x38" and then the byte 0x38; a chainId above the int64_t range
    // turns negative here, but toHex casts it back to uint64_t, so the digits are unchanged.
    unsignedTx.push_back(TElement(static_cast<int64_t>(chainId)));
    // Each int32 zero is written "0x" by toHex, so both encode as the empty string 0x80.
    unsignedTx.push_back(TElement(int32_t{0}));
    unsignedTx.push_back(TElement(int32_t{0}));
    IResultPtr<TBytes> encoded = encode(unsignedTx);
    if (encoded->isErr()) return TTextResult::Err(std::string(), encoded->Error());

    const TECDsaSignature sig = Sign(from, sha3(encoded->Value()));

    uint64_t v = 0;
    // v = chainId*2 + 35 + rec: for chainId 56 and rec 1, 112 + 35 + 1 = 148. Each step is
    // checked, raising instead of wrapping.
    if (__builtin_mul_overflow(chainId, uint64_t{2}, &v) || __builtin_add_overflow(v, uint64_t{35}, &v) ||
        __builtin_add_overflow(v, static_cast<uint64_t>(sig.rec.GetInt64Value()), &v))
        throw std::overflow_error("Arithmetic overflow");

    // fields still holds only the six unsigned fields, because unsignedTx was built as a separate
    // list, so v, r and s take the place of the chainId, 0, 0 triple.
    fields.push_back(UnsignedBytes(v));
    fields.push_back(UnsignedBytes(sig.r));
    fields.push_back(UnsignedBytes(sig.s));
    IResultPtr<TBytes> signedTx = encode(fields);
    if (signedTx->isErr()) return TTextResult::Err(std::string(), signedTx->Error());
    return TTextResult::Ok(toHex(signedTx->Value()));
}

IResultPtr<std::string> signTransactionType2(uint64_t chainId, const TBigAmount& nonce, const TPrivateKey& from,
                                             const TAddress& to, const TBigAmount& value, const std::string& data,
                                             const TBigAmount& maxPriorityFee, const TBigAmount& maxFee,
                                             const TBigAmount& gasLimit) {
    if (!isValidAddress(to.Text())) return TTextResult::Err(std::string(), kBadReceiver);

    // The empty access list: an array of one empty variant, which encodes as 0xC0.
    std::vector<TElement> fields = {TElement(toHex(TBigAmount::FromUInt64(chainId), 0)),
                                    Amount(nonce),
                                    Amount(maxPriorityFee),
                                    Amount(maxFee),
                                    Amount(gasLimit),
                                    TElement(to.Text()),
                                    Amount(value),
                                    TElement(data),
                                    TElement(TVariant::Array({TVariant()}))};
    // The chainId field uses toHex with no options, so chainId 1 is written "0x1", which fromHex
    // pads to the byte 0x01.
    IResultPtr<TBytes> encoded = encode(fields);
    if (encoded->isErr()) return TTextResult::Err(std::string(), encoded->Error());

    // The type byte 0x02 is part of the hashed payload but sits outside the RLP list.
    TBytes payload{0x02};
    payload.insert(payload.end(), encoded->Value().begin(), encoded->Value().end());
    const TECDsaSignature sig = Sign(from, sha3(payload));

    // Here v is the recovery id itself; a recovery id of 0 gives no bytes and so encodes as 0x80.
    fields.push_back(UnsignedBytes(sig.rec));
    fields.push_back(UnsignedBytes(sig.r));
    fields.push_back(UnsignedBytes(sig.s));
    IResultPtr<TBytes> signedTx = encode(fields);
    if (signedTx->isErr()) return TTextResult::Err(std::string(), signedTx->Error());

    // The same type byte goes in front of the signed list.
    TBytes out{0x02};
    out.insert(out.end(), signedTx->Value().begin(), signedTx->Value().end());
    return TTextResult::Ok(toHex(out));
}

}  // namespace evm
