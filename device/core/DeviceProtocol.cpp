/*
 * Holds the generator's protocol logic without any window. The free functions find frame pairs in
 * one read, decode a key reply, write the random-byte file and turn a stream into a key.
 * TDeviceReceiver keeps state between reads: StartStream enters stream mode, each Receive adds
 * that read's pairs to MS until the run reaches kStreamRunBytes, and Reset drops an interrupted
 * run.
 */
#include "device/core/DeviceProtocol.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "crypto/hash/SecureRandom.h"
#include "platform/WholeFile.h"

namespace {

constexpr uint8_t kFrameStart = 0x50;
// Even offsets 0, 2, ..., 68 are the only start positions tried in one search.
constexpr size_t kMaxPairPositions = 35;

}  // namespace

bool IsFramePairAt(const uint8_t* data, size_t size, size_t offset) {
    // Testing offset > size first keeps size - offset from wrapping: size 69 at offset 0 fails,
    // and size 70 passes.
    if (!data || offset > size || size - offset < kFramePairSize) return false;
    const uint8_t* p = data + offset;
    return p[0] == kFrameStart && p[35] == kFrameStart && p[33] == 0 && p[34] == 0 && p[68] == 0 && p[69] == 0;
}

size_t ExtractFramePairs(const uint8_t* data, size_t size, TBytes& out) {
    size_t pairs = 0;
    size_t start = 0;
    while (start < size && size - start >= kFramePairSize) {
        bool found = false;
        for (size_t i = 0; i < kMaxPairPositions; ++i) {
            const size_t q = start + 2 * i;
            // Once the pair would run past the read, no later position can fit either.
            if (q > size || size - q < kFramePairSize) break;
            if (IsFramePairAt(data, size, q)) {
                // Bytes 1..32 of each frame are kept, 64 bytes per pair.
                out.insert(out.end(), data + q + 1, data + q + 33);
                out.insert(out.end(), data + q + 36, data + q + 68);
                ++pairs;
                // In a 150-byte read with a hit at 4, the next search starts at 74, and 76 bytes
                // are still left.
                start = q + kFramePairSize;
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    return pairs;
}

TKeyReply DecodeKeyReply(const uint8_t* data, size_t size) {
    if (!data || size < kMinKeyReply || size > kMaxKeyReply) throw std::invalid_argument("Not a key reply");
    TKeyReply reply;
    reply.Key.resize(32);
    for (size_t k = 0; k < 16; ++k) {
        const uint8_t high = data[3 + 2 * k];
        // The key bytes come in swapped pairs: data[2]=0x12 and data[3]=0x34 give key bytes 34 12
        // and the line "52 18". The highest index read is 33, inside the 35-byte minimum.
        const uint8_t low = data[2 + 2 * k];
        reply.Lines.push_back(std::to_string(high) + " " + std::to_string(low));
        reply.Key[2 * k] = high;
        reply.Key[2 * k + 1] = low;
    }
    return reply;
}

void TDeviceReceiver::StartStream(bool fileMode) {
    SaveFileMode = fileMode;
    StreamMode = true;
}

TRxResult TDeviceReceiver::Receive(const uint8_t* data, size_t size) {
    TRxResult result;
    // This test comes before the stream check, so a short read during a stream adds nothing.
    if (size < kMinKeyReply) {
        result.Kind = TRxKind::Short;
        return result;
    }
    if (StreamMode) {
        ExtractFramePairs(data, size, MS);
        result.Collected = MS.size();
        result.FileMode = SaveFileMode;
        if (MS.size() >= kStreamRunBytes) {
            StreamMode = false;
            result.Kind = TRxKind::StreamComplete;
            // MS is reset explicitly after the move, so the next run starts from an empty buffer.
            result.Stream = std::move(MS);
            MS = TBytes();
        } else {
            result.Kind = TRxKind::StreamProgress;
        }
        return result;
    }
    if (size <= kMaxKeyReply) {
        result.Kind = TRxKind::KeyReply;
        result.Reply = DecodeKeyReply(data, size);
        return result;
    }
    result.Kind = TRxKind::Ignored;
    return result;
}

void TDeviceReceiver::Reset() {
    StreamMode = false;
    // The bytes are zeroed while MS still holds them, and only then released.
    ZeroBytes(MS);
    MS.clear();
}

TDeviceReceiver::~TDeviceReceiver() { ZeroBytes(MS); }

std::filesystem::path WriteRandomByteFile(const TBytes& bytes, const std::filesystem::path& folder) {
    const std::filesystem::path file =
        folder.empty() ? std::filesystem::path(kRandomByteFileName) : folder / kRandomByteFileName;
    // Only a regular file is replaced: a FIFO, device or folder of that name stays as it is.
    std::error_code statusError;
    // The error_code form does not throw; a missing file counts as not existing and is written.
    const auto kind = std::filesystem::status(file, statusError);
    if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind))
        throw std::runtime_error("Cannot write " + file.string() + ": not a regular file");
    int error = 0;
    if (zd::WriteWholeFile(zd::FollowLink(file), bytes.data(), bytes.size(), &error) != zd::TWriteFileStatus::Ok)
        throw std::runtime_error("Cannot write " + file.string() + ": " + std::strerror(error));
    return file;
}

TStreamKey MakeKeyFromStream(const TBytes& stream, const std::shared_ptr<ISecureRandom>& random,
                             const TPumpMessages& pump) {
    TStreamKey result;
    // The stretching runs at level 3, and a null random source is replaced by a new TSecureRandom.
    result.Key = PrivGenerate(stream, 3, random ? random : TSecureRandom::Create(), pump);
    result.Rate = RateMaterial(stream);
    return result;
}

std::string KeyToHex(const TBytes& key) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(key.size() * 2);
    for (uint8_t b : key) {
        // The high nibble comes first, so 0xA5 becomes "A5".
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}
