#pragma once
// A block cipher working on one block at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/hash/KeyParameter.h"
#include "platform/Bytes.h"

class IBlockCipher {
public:
    virtual ~IBlockCipher() = default;
    virtual std::string GetAlgorithmName() const = 0;
    virtual void Init(bool forEncryption, const ICipherParametersPtr& parameters) = 0;
    virtual int32_t GetBlockSize() const = 0;
    virtual bool GetIsPartialBlockOkay() const = 0;
    // Processes the block at input[inOff] into output[outOff]; returns the block size.
    // input and output may be the same array at the same offset.
    virtual int32_t ProcessBlock(const TBytes& input, int32_t inOff, TBytes& output, int32_t outOff) = 0;
    virtual void Reset() = 0;
};

using IBlockCipherPtr = std::shared_ptr<IBlockCipher>;
