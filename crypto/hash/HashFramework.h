#pragma once
// The incremental hash framework: the hash interface IHash, its result IHashResult, the
// base THash (every IHash operation built on Initialize / TransformBytes / TransformFinal)
// and the block-hash base TBlockHash with its block buffer THashBuffer.
//
// Objects are handed around as std::shared_ptr of their interface. A hash is created
// uninitialised: call Initialize (or ComputeBytes) first. TransformFinal returns the
// digest and re-initialises the object, ready for the next message.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "crypto/hash/BaseException.h"
#include "crypto/hash/HashExceptions.h"
#include "platform/Bytes.h"

// ---------------------------------------------------------------------------------------
// Result of a hash computation.
class IHashResult {
public:
    virtual ~IHashResult() = default;
    virtual TBytes GetBytes() const = 0;
    // Big-endian integer views; the result length must match the type exactly.
    virtual uint8_t GetUInt8() const = 0;
    virtual uint16_t GetUInt16() const = 0;
    virtual uint32_t GetUInt32() const = 0;
    virtual int32_t GetInt32() const = 0;
    virtual uint64_t GetUInt64() const = 0;
    // Upper-case hexadecimal; with group true the bytes are separated by "-".
    virtual std::string ToString(bool group = false) const = 0;
    // Constant-time comparison of the result bytes.
    virtual bool Equals(const std::shared_ptr<IHashResult>& other) const = 0;
    virtual int32_t GetHashCode() const = 0;
};
using IHashResultPtr = std::shared_ptr<IHashResult>;

class THashResult : public IHashResult {
public:
    explicit THashResult(TBytes hash);
    // Integer results, stored big-endian in 1, 2, 4 or 8 bytes.
    explicit THashResult(uint8_t value);
    explicit THashResult(uint16_t value);
    explicit THashResult(uint32_t value);
    explicit THashResult(uint64_t value);
    // The digest may be key material (generator states, nonce chains, derived keys):
    // its bytes are wiped before the memory is released.
    ~THashResult() override;
    THashResult(const THashResult&) = default;
    THashResult& operator=(const THashResult&) = default;

    TBytes GetBytes() const override;
    uint8_t GetUInt8() const override;
    uint16_t GetUInt16() const override;
    uint32_t GetUInt32() const override;
    int32_t GetInt32() const override;
    uint64_t GetUInt64() const override;
    std::string ToString(bool group = false) const override;
    bool Equals(const IHashResultPtr& other) const override;
    int32_t GetHashCode() const override;

private:
    void CheckSize(size_t required) const;
    TBytes FHash;
};

// ---------------------------------------------------------------------------------------
// A text encoding for TransformString / ComputeString. Texts are UTF-8 std::strings.
class TEncoding {
public:
    virtual ~TEncoding() = default;
    virtual TBytes GetBytes(const std::string& text) const = 0;
    // The UTF-8 bytes of the text as they stand.
    static std::shared_ptr<TEncoding> UTF8();
    // The text as UTF-16 little-endian code units (invalid UTF-8 raises EArgumentHashException).
    static std::shared_ptr<TEncoding> Unicode();
};
using TEncodingPtr = std::shared_ptr<TEncoding>;

// ---------------------------------------------------------------------------------------
// The incremental hash interface.
class IHash {
public:
    virtual ~IHash() = default;
    virtual int32_t GetBlockSize() const = 0;
    virtual int32_t GetHashSize() const = 0;
    virtual int32_t GetBufferSize() const = 0;
    virtual void SetBufferSize(int32_t value) = 0;
    virtual std::string GetName() const = 0;
    virtual void Initialize() = 0;
    virtual void TransformString(const std::string& data, const TEncodingPtr& encoding) = 0;
    virtual void TransformBytes(const TBytes& data) = 0;
    virtual void TransformBytes(const TBytes& data, int32_t index) = 0;
    virtual void TransformBytes(const TBytes& data, int32_t index, int32_t length) = 0;
    // Raw memory; nothing happens for a null pointer.
    virtual void TransformUntyped(const void* data, int64_t length) = 0;
    // length -1: to the end of the stream; otherwise above zero. Reads from the
    // stream's current position.
    virtual void TransformStream(std::istream* stream, int64_t length = -1) = 0;
    virtual void TransformFile(const std::string& fileName, int64_t from = 0, int64_t length = -1) = 0;
    virtual IHashResultPtr TransformFinal() = 0;
    virtual IHashResultPtr ComputeString(const std::string& data, const TEncodingPtr& encoding) = 0;
    virtual IHashResultPtr ComputeBytes(const TBytes& data) = 0;
    virtual IHashResultPtr ComputeUntyped(const void* data, int64_t length) = 0;
    virtual IHashResultPtr ComputeStream(std::istream* stream, int64_t length = -1) = 0;
    virtual IHashResultPtr ComputeFile(const std::string& fileName, int64_t from = 0, int64_t length = -1) = 0;
    virtual std::shared_ptr<IHash> Clone() const = 0;
};
using IHashPtr = std::shared_ptr<IHash>;

// ---------------------------------------------------------------------------------------
// Base of every hash: all IHash operations on top of Initialize, TransformBytes(data,
// index, length) and TransformFinal.
class THash : public virtual IHash {
public:
    THash(int32_t hashSize, int32_t blockSize);
    ~THash() override = default;

    int32_t GetBlockSize() const override { return FBlockSize; }
    virtual void SetBlockSize(int32_t value) { FBlockSize = value; }
    int32_t GetHashSize() const override { return FHashSize; }
    virtual void SetHashSize(int32_t value) { FHashSize = value; }
    int32_t GetBufferSize() const override { return FBufferSize; }
    void SetBufferSize(int32_t value) override;
    std::string GetName() const override;

    void TransformString(const std::string& data, const TEncodingPtr& encoding) override;
    void TransformBytes(const TBytes& data) override;
    void TransformBytes(const TBytes& data, int32_t index) override;
    void TransformBytes(const TBytes& data, int32_t index, int32_t length) override = 0;
    void TransformUntyped(const void* data, int64_t length) override;
    void TransformStream(std::istream* stream, int64_t length = -1) override;
    void TransformFile(const std::string& fileName, int64_t from = 0, int64_t length = -1) override;

    IHashResultPtr ComputeString(const std::string& data, const TEncodingPtr& encoding) override;
    IHashResultPtr ComputeBytes(const TBytes& data) override;
    IHashResultPtr ComputeUntyped(const void* data, int64_t length) override;
    IHashResultPtr ComputeStream(std::istream* stream, int64_t length = -1) override;
    IHashResultPtr ComputeFile(const std::string& fileName, int64_t from = 0, int64_t length = -1) override;

    // Raises ENotImplementedHashException; every concrete hash overrides it.
    IHashPtr Clone() const override;

protected:
    // Feeds length bytes at data (no bounds to check: the caller has done it).
    virtual void TransformRaw(const uint8_t* data, size_t length);

    int32_t FBufferSize;
    int32_t FBlockSize;
    int32_t FHashSize;
};

// ---------------------------------------------------------------------------------------
// The bytes of an incomplete block.
class THashBuffer {
public:
    THashBuffer() = default;
    explicit THashBuffer(int32_t length);

    void Initialize();
    bool IsEmpty() const { return FPosition == 0; }
    bool IsFull() const { return FPosition == static_cast<int32_t>(FData.size()); }
    int32_t GetPosition() const { return FPosition; }
    int32_t GetLength() const { return static_cast<int32_t>(FData.size()); }
    // Copies as many of the length bytes at data as fit; true when the buffer is now full
    // (false when nothing was given).
    bool Feed(const uint8_t* data, int32_t dataLength, int32_t length);
    // As above from data[startIndex]; advances startIndex, reduces length and adds the
    // copied count to processedBytesCount.
    bool Feed(const uint8_t* data, int32_t dataLength, uint64_t& processedBytesCount, int32_t& length,
              int32_t& startIndex);
    // The whole (full) buffer; position back to 0.
    const TBytes& GetBytes();
    // Zeroes the unused tail, position back to 0, returns the buffer.
    const TBytes& GetBytesZeroPadded();
    std::string ToString() const;

    // Raw access for the block hashes.
    uint8_t* Data() { return FData.data(); }
    const uint8_t* Data() const { return FData.data(); }
    void SetPosition(int32_t position) { FPosition = position; }
    // Copies other's bytes and position into this buffer (no reallocation when the
    // lengths agree).
    void AssignFrom(const THashBuffer& other);
    void Wipe();

private:
    TBytes FData;
    int32_t FPosition = 0;
};

// ---------------------------------------------------------------------------------------
// Base of every block-oriented hash: whole blocks are compressed straight from the
// caller's array, only the head and tail of a message go through the buffer.
class TBlockHash : public THash {
public:
    TBlockHash(int32_t hashSize, int32_t blockSize, int32_t bufferSize = -1);
    ~TBlockHash() override;

    void Initialize() override;
    void TransformBytes(const TBytes& data, int32_t index, int32_t length) override;
    IHashResultPtr TransformFinal() override;
    using THash::TransformBytes;

    // Finishes the message into digest (GetHashSize bytes) and re-initialises; the
    // allocation-free form of TransformFinal.
    void TransformFinalInto(uint8_t* digest);
    // Feeds raw memory; the allocation-free form of TransformBytes.
    void TransformRaw(const uint8_t* data, size_t length) override;

    // Makes this hash continue from other's state (same concrete class; throws
    // EAssertionFailure otherwise). Does not change the buffer size setting.
    void AssignState(const TBlockHash& other);

    uint64_t GetProcessedBytesCount() const { return FProcessedBytesCount; }

protected:
    // Appends the algorithm's padding (through TransformBytes/TransformRaw or directly).
    virtual void Finish() = 0;
    // Compresses the block at data[index] (length = block size).
    virtual void TransformBlock(const uint8_t* data, int32_t length, int32_t index) = 0;
    // Compresses count consecutive blocks at data; by default one TransformBlock each.
    virtual void TransformBlocks(const uint8_t* data, size_t count);
    // Writes the digest (GetHashSize bytes) from the chaining state.
    virtual void GetResultInto(uint8_t* out) = 0;
    // The digest bytes from the chaining state.
    TBytes GetResult();
    // Copies the chaining state of other (same class) into this object.
    virtual void AssignChainingState(const TBlockHash& other) = 0;
    // Copies the framework fields of other (buffer, count, buffer size) into this object.
    void CopyFrameworkFrom(const TBlockHash& other);

    THashBuffer FBuffer;
    uint64_t FProcessedBytesCount = 0;
};
