#pragma once
// Buffered cipher drivers: the common interface and the base that holds the parts every
// driver shares (whole-array forms, stream processing, chunk size and progress event).
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "crypto/hash/KeyParameter.h"
#include "platform/Bytes.h"

// Progress of stream processing: the total length and the bytes processed so far.
using TBufferedCipherProgressEvent = std::function<void(int64_t total, int64_t processed)>;

class IBufferedCipher {
public:
    virtual ~IBufferedCipher() = default;

    virtual std::string GetAlgorithmName() const = 0;
    virtual int32_t GetBufferSize() const = 0;
    virtual void SetBufferSize(int32_t value) = 0;
    virtual TBufferedCipherProgressEvent GetOnProgress() const = 0;
    virtual void SetOnProgress(TBufferedCipherProgressEvent event) = 0;
    virtual void Init(bool forEncryption, const ICipherParametersPtr& parameters) = 0;
    virtual int32_t GetBlockSize() const = 0;
    // Bytes DoFinal would produce after length more input bytes.
    virtual int32_t GetOutputSize(int32_t length) const = 0;
    // Bytes ProcessBytes would produce for length more input bytes.
    virtual int32_t GetUpdateOutputSize(int32_t length) const = 0;

    // Streams are passed by pointer; nullptr is a missing stream.
    virtual void ProcessStream(std::istream* inputStream, std::ostream* outputStream, int64_t length) = 0;
    virtual void ProcessStream(std::istream* inputStream, int64_t inPos, std::ostream* outputStream, int64_t outPos,
                               int64_t length) = 0;

    virtual TBytes ProcessByte(uint8_t input) = 0;
    virtual int32_t ProcessByte(uint8_t input, TBytes& output, int32_t outOff) = 0;
    virtual TBytes ProcessBytes(const TBytes& input) = 0;
    virtual TBytes ProcessBytes(const TBytes& input, int32_t inOff, int32_t length) = 0;
    virtual int32_t ProcessBytes(const TBytes& input, TBytes& output, int32_t outOff) = 0;
    virtual int32_t ProcessBytes(const TBytes& input, int32_t inOff, int32_t length, TBytes& output,
                                 int32_t outOff) = 0;

    virtual TBytes DoFinal() = 0;
    virtual TBytes DoFinal(const TBytes& input) = 0;
    virtual TBytes DoFinal(const TBytes& input, int32_t inOff, int32_t length) = 0;
    virtual int32_t DoFinal(TBytes& output, int32_t outOff) = 0;
    virtual int32_t DoFinal(const TBytes& input, TBytes& output, int32_t outOff) = 0;
    virtual int32_t DoFinal(const TBytes& input, int32_t inOff, int32_t length, TBytes& output, int32_t outOff) = 0;

    virtual void Reset() = 0;
};

using IBufferedCipherPtr = std::shared_ptr<IBufferedCipher>;

class TBufferedCipherBase : public virtual IBufferedCipher {
public:
    TBufferedCipherBase() = default;

    int32_t GetBufferSize() const override;
    // value of 0 or less raises EArgumentCryptoException.
    void SetBufferSize(int32_t value) override;
    TBufferedCipherProgressEvent GetOnProgress() const override;
    void SetOnProgress(TBufferedCipherProgressEvent event) override;

    void ProcessStream(std::istream* inputStream, std::ostream* outputStream, int64_t length) override;
    void ProcessStream(std::istream* inputStream, int64_t inPos, std::ostream* outputStream, int64_t outPos,
                       int64_t length) override;

    // Writing forms built on the allocating ones; a concrete driver replaces them.
    int32_t ProcessByte(uint8_t input, TBytes& output, int32_t outOff) override;
    int32_t ProcessBytes(const TBytes& input, int32_t inOff, int32_t length, TBytes& output, int32_t outOff) override;
    int32_t DoFinal(TBytes& output, int32_t outOff) override;

    // Whole-array forms.
    TBytes ProcessBytes(const TBytes& input) override;
    int32_t ProcessBytes(const TBytes& input, TBytes& output, int32_t outOff) override;
    TBytes DoFinal(const TBytes& input) override;
    int32_t DoFinal(const TBytes& input, TBytes& output, int32_t outOff) override;
    // ProcessBytes, then DoFinal into the rest of output; returns the sum.
    int32_t DoFinal(const TBytes& input, int32_t inOff, int32_t length, TBytes& output, int32_t outOff) override;

    using IBufferedCipher::DoFinal;
    using IBufferedCipher::ProcessByte;
    using IBufferedCipher::ProcessBytes;

protected:
    virtual void DoProgress(int64_t total, int64_t processed);

    // Copies result to output[outOff] or raises "Output Buffer too Short".
    static int32_t CopyResult(TBytes& result, TBytes& output, int32_t outOff);

    static constexpr int32_t kDefaultBufferSize = 65536;
    int32_t FBufferSize = kDefaultBufferSize;
    TBufferedCipherProgressEvent FOnProgress;
};
