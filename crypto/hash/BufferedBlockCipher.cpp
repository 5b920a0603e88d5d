/*
 * Buffers input for a block cipher so callers can feed any number of bytes. ProcessByte and
 * ProcessBytes fill a one-block buffer, pass every complete block through the cipher and keep the
 * remainder, and DoFinal flushes the remainder. Init must be called first: it unwraps
 * IParametersWithRandom, clears the buffer and keys the cipher. Every DoFinal ends with Reset,
 * whether it succeeds or throws, so no buffered data carries into the next message.
 */
#include "crypto/hash/BufferedBlockCipher.h"

#include <algorithm>
#include <limits>

#include "crypto/hash/CryptoExceptions.h"

namespace {

// Sizes are computed in 64 bits and narrowed here, raising instead of wrapping.
int32_t CheckedInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw EArgumentOutOfRangeCryptoException("Input Length Out Of Range");
    return static_cast<int32_t>(value);
}

// True when off is non-negative and count bytes from off lie inside array; the 64-bit sum cannot
// overflow.
bool Fits(const TBytes& array, int32_t off, int64_t count) {
    return off >= 0 && static_cast<int64_t>(off) + count <= static_cast<int64_t>(array.size());
}

}  // namespace

TBufferedBlockCipher::TBufferedBlockCipher(IBlockCipherPtr cipher) {
    if (!cipher) throw EArgumentNilCryptoException("Cipher Cannot be Nil");
    Fcipher = std::move(cipher);
    // The buffer is exactly one block long, so its size stands for the block size below.
    Fbuf.assign(static_cast<size_t>(Fcipher->GetBlockSize()), 0);
    FbufOff = 0;
}

TBufferedBlockCipher::~TBufferedBlockCipher() { ZeroBytes(Fbuf); }

std::string TBufferedBlockCipher::GetAlgorithmName() const { return Fcipher->GetAlgorithmName(); }

int32_t TBufferedBlockCipher::GetBlockSize() const { return Fcipher->GetBlockSize(); }

void TBufferedBlockCipher::Init(bool forEncryption, const ICipherParametersPtr& parameters) {
    FforEncryption = forEncryption;
    ICipherParametersPtr inner = parameters;
    // The random source is dropped; only the wrapped parameters reach the cipher.
    if (auto withRandom = std::dynamic_pointer_cast<IParametersWithRandom>(parameters))
        inner = withRandom->GetParameters();
    // Reset runs before the cipher is rekeyed, discarding bytes buffered under the old key.
    Reset();
    Fcipher->Init(forEncryption, inner);
}

void TBufferedBlockCipher::Reset() {
    ZeroBytes(Fbuf);
    FbufOff = 0;
    Fcipher->Reset();
}

int32_t TBufferedBlockCipher::GetOutputSize(int32_t length) const {
    return CheckedInt32(static_cast<int64_t>(length) + FbufOff);
}

int32_t TBufferedBlockCipher::GetUpdateOutputSize(int32_t length) const {
    const int64_t total = static_cast<int64_t>(length) + FbufOff;
    // Rounds down to whole blocks. Example: block 16, 5 buffered, length 40: 45 - 13 = 32 bytes.
    return CheckedInt32(total - total % static_cast<int64_t>(Fbuf.size()));
}

int32_t TBufferedBlockCipher::ProcessByte(uint8_t input, TBytes& output, int32_t outOff) {
    const int32_t blockSize = static_cast<int32_t>(Fbuf.size());
    // Check before buffering the byte, so a failed call leaves the driver as it was.
    if (FbufOff + 1 == blockSize && !Fits(output, outOff, blockSize))
        throw EDataLengthCryptoException("Output Buffer too Short");
    Fbuf[static_cast<size_t>(FbufOff++)] = input;
    if (FbufOff == blockSize) {
        const int32_t written = Fcipher->ProcessBlock(Fbuf, 0, output, outOff);
        FbufOff = 0;
        return written;
    }
    return 0;
}

TBytes TBufferedBlockCipher::ProcessByte(uint8_t input) {
    TBytes output(static_cast<size_t>(GetUpdateOutputSize(1)));
    const int32_t written = ProcessByte(input, output, 0);
    output.resize(static_cast<size_t>(written));
    return output;
}

int32_t TBufferedBlockCipher::ProcessBytes(const TBytes& input, int32_t inOff, int32_t length, TBytes& output,
                                           int32_t outOff) {
    if (length < 0) throw EArgumentCryptoException("Can't Have a Negative Input Length!");
    if (length == 0) return 0;
    if (!Fits(input, inOff, length)) throw EDataLengthCryptoException("Input Buffer too Short");

    const int32_t blockSize = static_cast<int32_t>(Fbuf.size());
    const int32_t outLength = GetUpdateOutputSize(length);
    if (outLength > 0 && !Fits(output, outOff, outLength))
        throw EOutputLengthCryptoException("Output Buffer too Short");

    int32_t resultLen = 0;
    const int32_t gapLen = blockSize - FbufOff;
    // Example with block 16, 5 bytes buffered and length 40: 11 bytes complete the buffer and
    // yield one block, the loop emits one more block straight from input, and the last 13 bytes
    // are buffered, 32 bytes in all.
    if (length > gapLen) {
        std::copy_n(input.begin() + inOff, gapLen, Fbuf.begin() + FbufOff);
        resultLen += Fcipher->ProcessBlock(Fbuf, 0, output, outOff);
        FbufOff = 0;
        length -= gapLen;
        inOff += gapLen;
        // Strictly greater, so a last input block of exactly block size is copied into the buffer
        // and processed below.
        while (length > blockSize) {
            resultLen += Fcipher->ProcessBlock(input, inOff, output, outOff + resultLen);
            length -= blockSize;
            inOff += blockSize;
        }
    }
    std::copy_n(input.begin() + inOff, length, Fbuf.begin() + FbufOff);
    FbufOff += length;
    // The buffer is emitted as soon as it fills, so FbufOff stays below blockSize between calls.
    if (FbufOff == blockSize) {
        resultLen += Fcipher->ProcessBlock(Fbuf, 0, output, outOff + resultLen);
        FbufOff = 0;
    }
    return resultLen;
}

TBytes TBufferedBlockCipher::ProcessBytes(const TBytes& input, int32_t inOff, int32_t length) {
    // An empty input vector is treated as nil, even when length is 0.
    if (input.empty()) throw EArgumentNilCryptoException("Input Cannot be Nil");
    if (length < 1) return {};
    TBytes output(static_cast<size_t>(GetUpdateOutputSize(length)));
    const int32_t written = ProcessBytes(input, inOff, length, output, 0);
    output.resize(static_cast<size_t>(written));
    return output;
}

int32_t TBufferedBlockCipher::DoFinal(TBytes& output, int32_t outOff) {
    int32_t resultLen = 0;
    try {
        if (FbufOff > 0) {
            // A partial block is passed on only to ciphers that accept one; TAesEngine never does,
            // so unaligned input fails here.
            if (!Fcipher->GetIsPartialBlockOkay()) throw EDataLengthCryptoException("Data not Block Size Aligned");
            if (!Fits(output, outOff, FbufOff))
                throw EOutputLengthCryptoException("Output Buffer too Short for DoFinal()");
            // The partial block is processed in place in Fbuf, and only FbufOff bytes are copied
            // out.
            Fcipher->ProcessBlock(Fbuf, 0, Fbuf, 0);
            resultLen = FbufOff;
            std::copy_n(Fbuf.begin(), resultLen, output.begin() + outOff);
            FbufOff = 0;
        }
    } catch (...) {
        // A failed DoFinal still clears the buffered bytes before the exception propagates.
        Reset();
        throw;
    }
    Reset();
    return resultLen;
}

TBytes TBufferedBlockCipher::DoFinal() {
    // With no new input, the output size is just the buffered count, so 0 means there is nothing
    // to flush.
    const int32_t size = GetOutputSize(0);
    if (size == 0) {
        Reset();
        return {};
    }
    TBytes output(static_cast<size_t>(size));
    const int32_t written = DoFinal(output, 0);
    output.resize(static_cast<size_t>(written));
    return output;
}

TBytes TBufferedBlockCipher::DoFinal(const TBytes& input, int32_t inOff, int32_t length) {
    if (input.empty()) throw EArgumentNilCryptoException("Input Cannot be Nil");
    // A negative length counts as 0 for sizing, and ProcessBytes is then skipped.
    const int32_t size = GetOutputSize(std::max(length, 0));
    if (size == 0) {
        Reset();
        return {};
    }
    TBytes output(static_cast<size_t>(size));
    try {
        int32_t pos = 0;
        if (length > 0) pos = ProcessBytes(input, inOff, length, output, 0);
        pos += DoFinal(output, pos);
        output.resize(static_cast<size_t>(pos));
    } catch (...) {
        ZeroBytes(output);  // blocks already written must not linger in freed memory
        throw;
    }
    return output;
}
