/*
 * Supplies what every buffered cipher driver shares: chunk size and progress settings, stream
 * processing, and overloads built on the allocating ProcessByte, ProcessBytes and DoFinal that a
 * driver implements. Writing overloads get a new array from those and copy it into the caller's
 * buffer through CopyResult; whole-array overloads forward offset 0 and the array's length.
 * ProcessStream checks its streams and range, feeds chunks through ProcessBytes, writes each
 * result and ends with one DoFinal.
 */
#include "crypto/hash/BufferedCipherBase.h"

#include <algorithm>
#include <ios>

#include "crypto/hash/CryptoExceptions.h"
#include "platform/Bytes.h"

namespace {

// An empty array never touches the stream; a stream left failed after the write raises
// EStreamCryptoException.
void WriteAll(std::ostream* out, const TBytes& data) {
    if (data.empty()) return;
    out->write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!*out) throw EStreamCryptoException("Output Stream Cannot be Written");
}

}  // namespace

int32_t TBufferedCipherBase::GetBufferSize() const { return FBufferSize; }

void TBufferedCipherBase::SetBufferSize(int32_t value) {
    if (value <= 0) throw EArgumentCryptoException("\"BufferSize\" Must Be Greater Than Zero");
    FBufferSize = value;
}

TBufferedCipherProgressEvent TBufferedCipherBase::GetOnProgress() const { return FOnProgress; }

void TBufferedCipherBase::SetOnProgress(TBufferedCipherProgressEvent event) { FOnProgress = std::move(event); }

// ProcessStream reports processed 0 before the first chunk and then after each chunk; without a
// handler nothing happens.
void TBufferedCipherBase::DoProgress(int64_t total, int64_t processed) {
    if (FOnProgress) FOnProgress(total, processed);
}

// result is wiped on return or throw. The bound uses 64-bit sums so it cannot wrap: 16 result
// bytes at outOff 10 need an output of at least 26 bytes.
int32_t TBufferedCipherBase::CopyResult(TBytes& result, TBytes& output, int32_t outOff) {
    TWipeOnExit wipe(result);
    if (outOff < 0 ||
        static_cast<int64_t>(outOff) + static_cast<int64_t>(result.size()) > static_cast<int64_t>(output.size()))
        throw EDataLengthCryptoException("Output Buffer too Short");
    std::copy(result.begin(), result.end(), output.begin() + outOff);
    return static_cast<int32_t>(result.size());
}

int32_t TBufferedCipherBase::ProcessByte(uint8_t input, TBytes& output, int32_t outOff) {
    TBytes result = ProcessByte(input);
    return CopyResult(result, output, outOff);
}

int32_t TBufferedCipherBase::ProcessBytes(const TBytes& input, int32_t inOff, int32_t length, TBytes& output,
                                          int32_t outOff) {
    TBytes result = ProcessBytes(input, inOff, length);
    return CopyResult(result, output, outOff);
}

int32_t TBufferedCipherBase::DoFinal(TBytes& output, int32_t outOff) {
    TBytes result = DoFinal();
    return CopyResult(result, output, outOff);
}

TBytes TBufferedCipherBase::ProcessBytes(const TBytes& input) {
    return ProcessBytes(input, 0, static_cast<int32_t>(input.size()));
}

int32_t TBufferedCipherBase::ProcessBytes(const TBytes& input, TBytes& output, int32_t outOff) {
    return ProcessBytes(input, 0, static_cast<int32_t>(input.size()), output, outOff);
}

TBytes TBufferedCipherBase::DoFinal(const TBytes& input) {
    return DoFinal(input, 0, static_cast<int32_t>(input.size()));
}

int32_t TBufferedCipherBase::DoFinal(const TBytes& input, TBytes& output, int32_t outOff) {
    return DoFinal(input, 0, static_cast<int32_t>(input.size()), output, outOff);
}

int32_t TBufferedCipherBase::DoFinal(const TBytes& input, int32_t inOff, int32_t length, TBytes& output,
                                     int32_t outOff) {
    // DoFinal writes right after the bytes ProcessBytes wrote: 20 bytes from outOff 4 put the
    // final bytes at 24.
    int32_t len = ProcessBytes(input, inOff, length, output, outOff);
    len += DoFinal(output, outOff + len);
    return len;
}

void TBufferedCipherBase::ProcessStream(std::istream* inputStream, std::ostream* outputStream, int64_t length) {
    ProcessStream(inputStream, 0, outputStream, 0, length);
}

void TBufferedCipherBase::ProcessStream(std::istream* inputStream, int64_t inPos, std::ostream* outputStream,
                                        int64_t outPos, int64_t length) {
    if (inPos < 0 || outPos < 0 || length <= 0)
        throw EIndexOutOfRangeCryptoException("Stream Position (or Stream Length to Process) Is Out Of Range");
    if (!inputStream) throw EStreamCryptoException("Input Stream Is Unassigned");
    if (!outputStream) throw EStreamCryptoException("Output Stream Is Unassigned");
    // Compared as their std::ios base, so one std::iostream passed as both input and output is
    // caught.
    if (static_cast<const std::ios*>(inputStream) == static_cast<const std::ios*>(outputStream))
        throw EStreamCryptoException("Input and Output Streams Must not Point to the Same Stream Instance");

    // The input's size; a stream that cannot tell its size counts as empty.
    inputStream->clear();
    // Seeking to the end measures the input; the flags are cleared again before seeking to inPos.
    inputStream->seekg(0, std::ios::end);
    std::streamoff endPos = inputStream->tellg();
    int64_t size = endPos < 0 ? 0 : static_cast<int64_t>(endPos);
    inputStream->clear();
    inputStream->seekg(static_cast<std::streamoff>(std::min(inPos, size)));
    // Size 100, inPos 90 and length 20 would reach byte 110, so this raises.
    if (inPos > size || inPos + length > size)
        throw EIndexOutOfRangeCryptoException("Current Position Is Out Of Range");

    outputStream->clear();
    outputStream->seekp(static_cast<std::streamoff>(outPos));
    if (!*outputStream) throw EStreamCryptoException("Output Stream Cannot be Written");

    const int64_t chunk = size < FBufferSize ? kDefaultBufferSize : FBufferSize;
    // The buffer never exceeds length, so a 100-byte request allocates 100 bytes; it is wiped on
    // every exit.
    TBytes buffer(static_cast<size_t>(std::min(chunk, length)));
    TWipeOnExit wipeBuffer(buffer);

    int64_t processed = 0;
    DoProgress(length, processed);
    while (processed < length) {
        const int64_t want = std::min<int64_t>(static_cast<int64_t>(buffer.size()), length - processed);
        inputStream->read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want));
        // gcount is what was actually read, possibly less than want; only those bytes are
        // processed and counted.
        const int64_t got = inputStream->gcount();
        if (got <= 0) break;  // input already at its end
        TBytes out = ProcessBytes(buffer, 0, static_cast<int32_t>(got));
        TWipeOnExit wipeOut(out);
        WriteAll(outputStream, out);
        processed += got;
        DoProgress(length, processed);
    }
    // DoFinal finishes the input the driver still holds; its output is written and wiped before
    // the flush.
    TBytes last = DoFinal();
    TWipeOnExit wipeLast(last);
    WriteAll(outputStream, last);
    outputStream->flush();
}
