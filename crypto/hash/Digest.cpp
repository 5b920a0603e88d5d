/*
 * Adapts an IHash to IDigest: updates and sizes forward to the hash, and DoFinal copies the hash's
 * final bytes into the caller's array.
 */
#include "crypto/hash/Digest.h"

#include <cstring>

TDigest::TDigest(IHashPtr hash, bool doInitialize) : FHash(std::move(hash)) {
    ZD_CHECK(FHash != nullptr);
    if (doInitialize) FHash->Initialize();
}

IDigestPtr TDigest::Create(IHashPtr hash, bool doInitialize) {
    return std::make_shared<TDigest>(std::move(hash), doInitialize);
}

std::string TDigest::GetAlgorithmName() const {
    std::string name = FHash->GetName();
    // An empty name stays empty instead of reaching substr.
    return name.empty() ? name : name.substr(1);
}

IHashPtr TDigest::GetUnderlyingIHash() const { return FHash; }

int32_t TDigest::GetDigestSize() const { return FHash->GetHashSize(); }

int32_t TDigest::GetByteLength() const { return FHash->GetBlockSize(); }

void TDigest::Update(uint8_t input) { FHash->TransformUntyped(&input, 1); }

void TDigest::BlockUpdate(const TBytes& input, int32_t inOff, int32_t len) { FHash->TransformBytes(input, inOff, len); }

int32_t TDigest::DoFinal(TBytes& output, int32_t outOff) {
    ZD_CHECK(outOff >= 0);
    const int32_t size = GetDigestSize();
    // The room check comes before TransformFinal, so a short buffer leaves the hash state
    // unchanged; with a 32-byte digest, outOff 10 needs at least 42 bytes.
    if (static_cast<int64_t>(output.size()) - outOff < size)
        throw EDataLengthCryptoException("Output Buffer Too Short");
    TBytes result = FHash->TransformFinal()->GetBytes();
    ZD_CHECK(static_cast<int32_t>(result.size()) == size);
    std::memcpy(output.data() + outOff, result.data(), result.size());
    // The temporary copy of the digest is wiped once it has been written.
    SecureZero(result.data(), result.size());
    return size;
}

TBytes TDigest::DoFinal() {
    TBytes output(static_cast<size_t>(GetDigestSize()));
    DoFinal(output, 0);
    return output;
}

void TDigest::Reset() { FHash->Initialize(); }

IDigestPtr TDigest::Clone() const { return std::make_shared<TDigest>(FHash->Clone(), false); }
