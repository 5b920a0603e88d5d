#pragma once
// Drives a block cipher over byte arrays of any length, one block at a time, without
// chaining, padding or initialisation vector (electronic codebook mode). At most one
// partial block is kept between calls.
#include "crypto/hash/BlockCipher.h"
#include "crypto/hash/BufferedCipherBase.h"

class IBufferedBlockCipher : public virtual IBufferedCipher {};

using IBufferedBlockCipherPtr = std::shared_ptr<IBufferedBlockCipher>;

class TBufferedBlockCipher : public TBufferedCipherBase, public IBufferedBlockCipher {
public:
    // A missing cipher raises EArgumentNilCryptoException "Cipher Cannot be Nil".
    explicit TBufferedBlockCipher(IBlockCipherPtr cipher);
    ~TBufferedBlockCipher() override;
    TBufferedBlockCipher(const TBufferedBlockCipher&) = delete;
    TBufferedBlockCipher& operator=(const TBufferedBlockCipher&) = delete;

    std::string GetAlgorithmName() const override;
    void Init(bool forEncryption, const ICipherParametersPtr& parameters) override;
    int32_t GetBlockSize() const override;
    int32_t GetOutputSize(int32_t length) const override;
    int32_t GetUpdateOutputSize(int32_t length) const override;

    TBytes ProcessByte(uint8_t input) override;
    int32_t ProcessByte(uint8_t input, TBytes& output, int32_t outOff) override;
    TBytes ProcessBytes(const TBytes& input, int32_t inOff, int32_t length) override;
    int32_t ProcessBytes(const TBytes& input, int32_t inOff, int32_t length, TBytes& output, int32_t outOff) override;
    TBytes DoFinal() override;
    TBytes DoFinal(const TBytes& input, int32_t inOff, int32_t length) override;
    int32_t DoFinal(TBytes& output, int32_t outOff) override;
    void Reset() override;

    using TBufferedCipherBase::DoFinal;
    using TBufferedCipherBase::ProcessByte;
    using TBufferedCipherBase::ProcessBytes;

private:
    TBytes Fbuf;
    int32_t FbufOff = 0;
    bool FforEncryption = false;
    IBlockCipherPtr Fcipher;
};
