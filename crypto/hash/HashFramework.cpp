/*
 * Implements the hash framework: THashResult keeps digest bytes with big-endian integer views, and
 * two encodings turn text into bytes. THash turns strings, raw memory, streams and files into
 * bounded chunks for the virtual TransformRaw or TransformBytes. TBlockHash splits input into a
 * buffered head, whole blocks compressed straight from the caller's memory, and a buffered tail.
 * Every Compute method runs Initialize, one transform and TransformFinal, and TransformFinal
 * re-initialises the object. Temporary copies of input and result bytes are wiped with SecureZero
 * before release.
 */
#include "crypto/hash/HashFramework.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "crypto/hash/ArrayUtils.h"
#include "platform/Base64.h"
#include "platform/Hex.h"
#include "platform/WholeFile.h"

namespace {

// Starting value of FBufferSize, the largest chunk read or copied at once, until SetBufferSize
// changes it.
constexpr int32_t kDefaultBufferSize = 65536;

class TUTF8Encoding : public TEncoding {
public:
    // Texts are already UTF-8, so the bytes pass through unchanged and unvalidated.
    TBytes GetBytes(const std::string& text) const override { return TBytes(text.begin(), text.end()); }
};

class TUnicodeEncoding : public TEncoding {
public:
    // Decodes UTF-8 one code point at a time into UTF-16LE; e.g. C3 A9 decodes to 0xE9 and yields
    // E9 00, and U+1F600 gives 0xF600 after subtracting 0x10000, so units D83D and DE00, written
    // 3D D8 00 DE.
    TBytes GetBytes(const std::string& text) const override {
        TBytes out;
        // The output never exceeds twice the input: 1-, 2- and 3-byte sequences give two bytes,
        // 4-byte sequences give four.
        out.reserve(text.size() * 2);
        auto put = [&out](uint32_t unit) {
            out.push_back(static_cast<uint8_t>(unit & 0xFF));
            out.push_back(static_cast<uint8_t>(unit >> 8));
        };
        size_t i = 0;
        const auto bad = [] { throw EArgumentHashException("Invalid UTF-8 text"); };
        while (i < text.size()) {
            uint8_t c = static_cast<uint8_t>(text[i]);
            uint32_t cp;
            size_t extra;
            // The lead byte selects the sequence length and its payload bits; a stray continuation
            // byte or F8..FF as lead raises.
            if (c < 0x80) {
                cp = c;
                extra = 0;
            } else if ((c & 0xE0) == 0xC0) {
                cp = c & 0x1F;
                extra = 1;
            } else if ((c & 0xF0) == 0xE0) {
                cp = c & 0x0F;
                extra = 2;
            } else if ((c & 0xF8) == 0xF0) {
                cp = c & 0x07;
                extra = 3;
            } else {
                bad();
                return out;
            }
            // Rejects a sequence cut off by the end of the text before any continuation byte is
            // read.
            if (extra > 0 && i + extra >= text.size()) bad();
            for (size_t k = 1; k <= extra; ++k) {
                uint8_t cc = static_cast<uint8_t>(text[i + k]);
                if ((cc & 0xC0) != 0x80) bad();
                cp = (cp << 6) | (cc & 0x3F);
            }
            static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
            // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values
            // past U+10FFFF and directly encoded surrogates.
            if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) bad();
            if (cp >= 0x10000) {
                cp -= 0x10000;
                put(0xD800 + (cp >> 10));
                put(0xDC00 + (cp & 0x3FF));
            } else {
                put(cp);
            }
            i += extra + 1;
        }
        return out;
    }
};

int32_t CheckedSize(const TBytes& data) {
    // Transform lengths are int32_t, so an array over INT32_MAX bytes fails the check instead of
    // wrapping to a negative length.
    ZD_CHECK(data.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(data.size());
}

// Reads a stream or a file in chunks of at most bufferSize bytes and hands each to take.
// toRead is what is left to read when known (-1: unknown), length the explicit length
// asked for (-1: to the end). read(data, want) returns the count read, 0 at the end. The
// end before an explicit length raises; the chunk is wiped either way.
template <typename Read, typename Take>
void TransformChunks(int64_t toRead, int64_t length, int32_t bufferSize, Read read, Take take) {
    size_t chunkSize = static_cast<size_t>(bufferSize);
    // A known remaining count shrinks the chunk: toRead 100 with bufferSize 65536 allocates 100
    // bytes, not 64 KiB.
    if (toRead > 0) chunkSize = static_cast<size_t>(std::min<int64_t>(toRead, bufferSize));
    TBytes chunk(chunkSize);
    int64_t total = 0;
    for (;;) {
        size_t want = chunkSize;
        // An explicit length caps each read at what is still owed: length 100, a first read of 60,
        // then want 40, then 0 ends the loop.
        if (length > -1) want = static_cast<size_t>(std::min<int64_t>(length - total, chunkSize));
        if (want == 0) break;
        const size_t got = read(chunk.data(), want);
        // A zero read ends an open-ended read quietly but means the source was short when a length
        // was asked.
        if (got == 0) {
            if (length > -1) {
                SecureZero(chunk.data(), chunk.size());
                throw EIndexOutOfRangeHashException("Cannot read beyond stream end");
            }
            break;
        }
        take(chunk.data(), got);
        total += static_cast<int64_t>(got);
    }
    SecureZero(chunk.data(), chunk.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// THashResult

THashResult::THashResult(TBytes hash) : FHash(std::move(hash)) {}

THashResult::THashResult(uint8_t value) : FHash{value} {}

THashResult::THashResult(uint16_t value) : FHash{static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)} {}

// Most significant byte first: 0x01020304 becomes 01 02 03 04, the order GetUInt32 reads back.
THashResult::THashResult(uint32_t value) : FHash(4) {
    for (int i = 0; i < 4; ++i) FHash[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

THashResult::THashResult(uint64_t value) : FHash(8) {
    for (int i = 0; i < 8; ++i) FHash[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
}

// The digest may be key material, so its bytes are zeroed before the vector frees them.
THashResult::~THashResult() { SecureZero(FHash.data(), FHash.size()); }

TBytes THashResult::GetBytes() const { return FHash; }

void THashResult::CheckSize(size_t required) const {
    // Integer views need an exact length: reading a 32-byte digest with GetUInt32 raises rather
    // than truncating.
    if (FHash.size() != required) {
        throw EInvalidOperationHashException("The size of the byte array (" + std::to_string(FHash.size()) +
                                             ") and integer type (" + std::to_string(required) + ") have to match.");
    }
}

uint8_t THashResult::GetUInt8() const {
    CheckSize(1);
    return FHash[0];
}

uint16_t THashResult::GetUInt16() const {
    CheckSize(2);
    return static_cast<uint16_t>((FHash[0] << 8) | FHash[1]);
}

uint32_t THashResult::GetUInt32() const {
    CheckSize(4);
    return (uint32_t(FHash[0]) << 24) | (uint32_t(FHash[1]) << 16) | (uint32_t(FHash[2]) << 8) | FHash[3];
}

// The same four bytes read as signed: FF FF FF FF gives -1.
int32_t THashResult::GetInt32() const { return static_cast<int32_t>(GetUInt32()); }

uint64_t THashResult::GetUInt64() const {
    CheckSize(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | FHash[i];
    return v;
}

std::string THashResult::ToString(bool group) const {
    std::string hex = BytesToHex(FHash);
    if (!group) return hex;
    std::string out;
    out.reserve(FHash.size() * 3);
    // Splits the hex text every two characters: bytes 0A 1B give "0A-1B"; three characters per
    // byte covers the pairs and separators.
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i > 0) out += '-';
        out.append(hex, i, 2);
    }
    return out;
}

bool THashResult::Equals(const IHashResultPtr& other) const {
    // A null result is never equal; otherwise the other's bytes are copied, compared in constant
    // time and the copy wiped.
    if (!other) return false;
    TBytes otherBytes = other->GetBytes();
    const bool equal = TArrayUtils::ConstantTimeAreEqual(FHash, otherBytes);
    SecureZero(otherBytes.data(), otherBytes.size());
    return equal;
}

int32_t THashResult::GetHashCode() const {
    // Hashes the Base64 text with letters upper-cased, rotating left 5 bits and XORing each
    // character; e.g. one zero byte gives "AA==", and the hash runs 0x41, 0x861, 0x10C1D,
    // 0x21839D.
    std::string text = zd::Base64Encode(FHash);
    uint32_t hash = 0;
    for (char ch : text) {
        char up = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        hash = ((hash << 5) | (hash >> 27)) ^ static_cast<uint8_t>(up);
    }
    return static_cast<int32_t>(hash);
}

// ---------------------------------------------------------------------------------------
// TEncoding

std::shared_ptr<TEncoding> TEncoding::UTF8() {
    // A function-local static: built once on first call, with thread-safe initialisation, and the
    // same object shared by every caller.
    static const auto encoding = std::make_shared<TUTF8Encoding>();
    return encoding;
}

std::shared_ptr<TEncoding> TEncoding::Unicode() {
    static const auto encoding = std::make_shared<TUnicodeEncoding>();
    return encoding;
}

// ---------------------------------------------------------------------------------------
// THash

THash::THash(int32_t hashSize, int32_t blockSize)
    : FBufferSize(kDefaultBufferSize), FBlockSize(blockSize), FHashSize(hashSize) {}

void THash::SetBufferSize(int32_t value) {
    // Zero or negative sizes raise, so chunk loops always make progress.
    if (value <= 0) throw EArgumentHashException("BufferSize must be greater than zero");
    FBufferSize = value;
}

std::string THash::GetName() const {
    // typeid of *this yields the dynamic type, so a subclass reports its own name; when demangling
    // fails the mangled name is returned.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return name;
}

void THash::TransformString(const std::string& data, const TEncodingPtr& encoding) {
    // The encoding is checked before any byte is produced.
    if (!encoding) throw EArgumentNilHashException("AEncoding cannot be nil");
    TBytes bytes = encoding->GetBytes(data);
    TransformBytes(bytes, 0, CheckedSize(bytes));
    // The encoded copy is wiped since the text may be secret.
    SecureZero(bytes.data(), bytes.size());
}

void THash::TransformBytes(const TBytes& data) { TransformBytes(data, 0, CheckedSize(data)); }

void THash::TransformBytes(const TBytes& data, int32_t index) {
    int32_t size = CheckedSize(data);
    // index equal to the size is allowed and hashes nothing.
    ZD_CHECK(index >= 0 && index <= size);
    TransformBytes(data, index, size - index);
}

void THash::TransformRaw(const uint8_t* data, size_t length) {
    // Generic path: through a chunk array sized by the data, at most FBufferSize bytes.
    size_t chunkSize = std::min<size_t>(static_cast<size_t>(FBufferSize), length);
    // THash's only primitive is TransformBytes on an array, hence the copy; TBlockHash overrides
    // TransformRaw to skip it.
    TBytes chunk(chunkSize);
    while (length > 0) {
        size_t n = std::min(chunkSize, length);
        std::memcpy(chunk.data(), data, n);
        TransformBytes(chunk, 0, static_cast<int32_t>(n));
        data += n;
        length -= n;
    }
    SecureZero(chunk.data(), chunk.size());
}

void THash::TransformUntyped(const void* data, int64_t length) {
    // A null pointer returns before the length check, so any length is accepted with null.
    if (data == nullptr) return;
    ZD_CHECK(length >= 0);
    // Chunks of at most FBufferSize bytes, so a block hash never holds more than one.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t left = static_cast<uint64_t>(length);
    while (left > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(FBufferSize)));
        TransformRaw(p, n);
        p += n;
        left -= n;
    }
}

void THash::TransformStream(std::istream* stream, int64_t length) {
    // Zero is not a valid explicit length; -1 means to the end.
    ZD_CHECK(length == -1 || length > 0);
    if (stream == nullptr) throw EArgumentNilHashException("AStream cannot be nil");

    // Position and size of the stream (a stream that cannot seek has no known size).
    std::istream::pos_type startPos = stream->tellg();
    int64_t position = -1;
    int64_t size = -1;
    // tellg gives -1 when the stream cannot report its position; position and size then stay -1
    // and the stream is read until it runs dry.
    if (startPos != std::istream::pos_type(-1)) {
        position = static_cast<int64_t>(startPos);
        stream->seekg(0, std::ios::end);
        std::istream::pos_type endPos = stream->tellg();
        if (endPos != std::istream::pos_type(-1)) size = static_cast<int64_t>(endPos);
        // Clears state bits the seek to the end may set, so the seek back and later reads work;
        // the stream is left at its start position.
        stream->clear();
        stream->seekg(startPos);
    }
    if (size >= 0) {
        // The whole range is checked before reading: at position 10 of a 50-byte stream, length 41
        // raises while 40 is read.
        if (length > -1 && position + length > size)
            throw EIndexOutOfRangeHashException("Cannot read beyond stream end");
        if (position >= size) return;
    }

    int64_t toRead = length;
    // With no explicit length, a seekable stream's remainder sizes the chunk, e.g. 50 - 10 = 40
    // bytes.
    if (toRead == -1 && size >= 0) toRead = size - position;
    TransformChunks(
        toRead, length, FBufferSize,
        [stream](uint8_t* data, size_t want) {
            stream->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(want));
            const auto got = static_cast<size_t>(stream->gcount());
            if (got == 0) stream->clear();  // the end: the stream stays usable
            return got;
        },
        [this](const uint8_t* data, size_t got) { TransformRaw(data, got); });
}

void THash::TransformFile(const std::string& fileName, int64_t from, int64_t length) {
    ZD_CHECK(from >= 0);
    ZD_CHECK(length == -1 || length > 0);
    // Only a regular file is read: a FIFO, folder, socket or device counts as not found.
    zd::TRegularFile file(fileName);
    if (file.Status() != zd::TWholeFileStatus::Ok) throw EArgumentHashException("File \"" + fileName + "\" not found");
    const auto size = static_cast<int64_t>(file.Size());
    // From 10 with length 41 on a 50-byte file raises; from 60 with length -1 passes and then
    // hashes nothing below.
    if (length > -1 && from + length > size) throw EIndexOutOfRangeHashException("Cannot read beyond stream end");
    // From the end or beyond there is nothing to read.
    if (from >= size || !file.Seek(static_cast<uint64_t>(from))) return;

    // A read that fails counts as the end: a file that shrank since it was opened is short
    // of an explicit length.
    TransformChunks(
        length > -1 ? length : size - from, length, FBufferSize,
        [&file](uint8_t* data, size_t want) { return static_cast<size_t>(std::max<long>(file.Read(data, want), 0)); },
        [this](const uint8_t* data, size_t got) { TransformRaw(data, got); });
}

IHashResultPtr THash::ComputeString(const std::string& data, const TEncodingPtr& encoding) {
    // Initialize discards any partial message first, so the result covers this data alone.
    Initialize();
    TransformString(data, encoding);
    return TransformFinal();
}

IHashResultPtr THash::ComputeBytes(const TBytes& data) {
    Initialize();
    TransformBytes(data);
    return TransformFinal();
}

IHashResultPtr THash::ComputeUntyped(const void* data, int64_t length) {
    Initialize();
    TransformUntyped(data, length);
    return TransformFinal();
}

IHashResultPtr THash::ComputeStream(std::istream* stream, int64_t length) {
    Initialize();
    TransformStream(stream, length);
    return TransformFinal();
}

IHashResultPtr THash::ComputeFile(const std::string& fileName, int64_t from, int64_t length) {
    Initialize();
    TransformFile(fileName, from, length);
    return TransformFinal();
}

IHashPtr THash::Clone() const {
    // Names the dynamic class through GetName so the message shows which hash lacks Clone.
    throw ENotImplementedHashException("Clone function not implemented for \"" + GetName() + "\" hash");
}

// ---------------------------------------------------------------------------------------
// THashBuffer

THashBuffer::THashBuffer(int32_t length) {
    ZD_CHECK(length > 0);
    // The buffer length is fixed here; bytes start zeroed.
    FData.assign(static_cast<size_t>(length), 0);
}

void THashBuffer::Initialize() {
    FPosition = 0;
    // Wipes the old contents as well as resetting the position, since they may hold message bytes.
    SecureZero(FData.data(), FData.size());
}

bool THashBuffer::Feed(const uint8_t* data, int32_t dataLength, int32_t length) {
    // Empty input returns false before the pointer check, so null data with no length is accepted.
    if (dataLength == 0 || length == 0) return false;
    ZD_CHECK(data != nullptr && length > 0 && length <= dataLength);
    // Buffer 64 at position 60 with length 10: copies 4, becomes full and returns true; the other
    // 6 bytes are not taken.
    int32_t n = std::min(length, GetLength() - FPosition);
    std::memcpy(FData.data() + FPosition, data, static_cast<size_t>(n));
    FPosition += n;
    return IsFull();
}

bool THashBuffer::Feed(const uint8_t* data, int32_t dataLength, uint64_t& processedBytesCount, int32_t& length,
                       int32_t& startIndex) {
    if (dataLength == 0 || length == 0) return false;
    ZD_CHECK(data != nullptr && startIndex >= 0 && length > 0 &&
             static_cast<int64_t>(startIndex) + length <= dataLength);
    // Same case with startIndex 0: copies 4, leaves startIndex 4 and length 6, adds 4 to the
    // count, so the caller can compress and feed again.
    int32_t n = std::min(length, GetLength() - FPosition);
    std::memcpy(FData.data() + FPosition, data + startIndex, static_cast<size_t>(n));
    FPosition += n;
    startIndex += n;
    length -= n;
    processedBytesCount += static_cast<uint64_t>(n);
    return IsFull();
}

const TBytes& THashBuffer::GetBytes() {
    // Only a full buffer may be read this way; a partial block must use GetBytesZeroPadded.
    ZD_CHECK(IsFull());
    FPosition = 0;
    return FData;
}

const TBytes& THashBuffer::GetBytesZeroPadded() {
    // Position 5 of a 64-byte buffer: bytes 5..63 become zero.
    std::fill(FData.begin() + FPosition, FData.end(), 0);
    FPosition = 0;
    return FData;
}

std::string THashBuffer::ToString() const {
    return "HashBuffer, Length: " + std::to_string(FData.size()) + ", Position: " + std::to_string(FPosition) +
           ", IsEmpty: " + (IsEmpty() ? "True" : "False");
}

void THashBuffer::AssignFrom(const THashBuffer& other) {
    if (this == &other) return;
    // Equal sizes copy in place; otherwise the old bytes are wiped before the vector is replaced
    // and its memory possibly freed.
    if (FData.size() == other.FData.size()) {
        std::memcpy(FData.data(), other.FData.data(), FData.size());
    } else {
        SecureZero(FData.data(), FData.size());
        FData = other.FData;
    }
    FPosition = other.FPosition;
}

void THashBuffer::Wipe() {
    SecureZero(FData.data(), FData.size());
    FPosition = 0;
}

// ---------------------------------------------------------------------------------------
// TBlockHash

TBlockHash::TBlockHash(int32_t hashSize, int32_t blockSize, int32_t bufferSize)
    : THash(hashSize, blockSize), FBuffer(bufferSize < 0 ? blockSize : bufferSize) {}

// The buffer may hold message bytes, so it is wiped on destruction.
TBlockHash::~TBlockHash() { FBuffer.Wipe(); }

void TBlockHash::Initialize() {
    // Resets the partial block and the byte count; Initialize is virtual, so an override in a
    // subclass runs in its place.
    FBuffer.Initialize();
    FProcessedBytesCount = 0;
}

void TBlockHash::TransformBytes(const TBytes& data, int32_t index, int32_t length) {
    ZD_CHECK(index >= 0 && length >= 0 && static_cast<uint64_t>(index) + static_cast<uint64_t>(length) <= data.size());
    TransformRaw(data.data() + index, static_cast<size_t>(length));
}

void TBlockHash::TransformRaw(const uint8_t* data, size_t length) {
    // Block 64, position 60, length 100: 4 bytes complete the buffer and are compressed, 64 go
    // straight to TransformBlocks, 32 stay buffered at position 32; the count rises by 100.
    if (length == 0) return;
    const size_t blockLength = static_cast<size_t>(FBuffer.GetLength());
    size_t position = static_cast<size_t>(FBuffer.GetPosition());
    // Head phase: fill the partial block first; if it does not fill, length reaches 0 and the
    // later phases do nothing.
    if (position > 0) {
        size_t n = std::min(length, blockLength - position);
        std::memcpy(FBuffer.Data() + position, data, n);
        position += n;
        FProcessedBytesCount += n;
        data += n;
        length -= n;
        if (position == blockLength) {
            TransformBlock(FBuffer.Data(), static_cast<int32_t>(blockLength), 0);
            position = 0;
        }
        FBuffer.SetPosition(static_cast<int32_t>(position));
    }
    size_t blocks = length / blockLength;
    // Whole blocks are compressed from the caller's memory without copying.
    if (blocks > 0) {
        FProcessedBytesCount += blocks * blockLength;
        TransformBlocks(data, blocks);
        data += blocks * blockLength;
        length -= blocks * blockLength;
    }
    // Writes at offset 0: bytes left here mean the buffer was empty or just flushed, so its
    // position is 0; afterwards it always holds fewer than one block.
    if (length > 0) {
        std::memcpy(FBuffer.Data(), data, length);
        FBuffer.SetPosition(static_cast<int32_t>(length));
        FProcessedBytesCount += length;
    }
}

void TBlockHash::TransformBlocks(const uint8_t* data, size_t count) {
    const int32_t blockLength = FBuffer.GetLength();
    // Blocks are consecutive at stride blockLength; each TransformBlock call gets index 0 and a
    // pointer already advanced.
    for (size_t i = 0; i < count; ++i) TransformBlock(data + i * static_cast<size_t>(blockLength), blockLength, 0);
}

TBytes TBlockHash::GetResult() {
    // Sized by GetHashSize, the count GetResultInto must write.
    TBytes result(static_cast<size_t>(GetHashSize()));
    GetResultInto(result.data());
    return result;
}

IHashResultPtr TBlockHash::TransformFinal() {
    // Finish must consume the buffered tail through the padding; the check catches a Finish that
    // leaves bytes behind.
    Finish();
    ZD_CHECK(FBuffer.IsEmpty());
    TBytes result = GetResult();
    ZD_CHECK(static_cast<int32_t>(result.size()) == GetHashSize());
    // Re-initialising makes the object ready for the next message without a separate Initialize
    // call.
    Initialize();
    return std::make_shared<THashResult>(std::move(result));
}

void TBlockHash::TransformFinalInto(uint8_t* digest) {
    // digest must have room for GetHashSize bytes; nothing is allocated.
    Finish();
    ZD_CHECK(FBuffer.IsEmpty());
    GetResultInto(digest);
    Initialize();
}

void TBlockHash::AssignState(const TBlockHash& other) {
    // The type check runs before the self check, so a mismatch fails even for the same object.
    ZD_CHECK(typeid(*this) == typeid(other));
    if (this == &other) return;
    AssignChainingState(other);
    FBuffer.AssignFrom(other.FBuffer);
    // FBufferSize is not copied, so this hash keeps its own chunk setting.
    FProcessedBytesCount = other.FProcessedBytesCount;
}

void TBlockHash::CopyFrameworkFrom(const TBlockHash& other) {
    // Unlike AssignState, there is no type check, and FBufferSize is copied too.
    FBuffer.AssignFrom(other.FBuffer);
    FProcessedBytesCount = other.FProcessedBytesCount;
    FBufferSize = other.FBufferSize;
}
