#pragma once
// The hardware generator's protocol, without any window: the frame-pair parser, the
// decoding of a key reply, the collection of a stream run, the "RandomByte.dat" file and
// the key made from a stream.
//
// On the line: the command "P" (0x50) asks for one key; "S" (0x53) starts a stream of
// 35-byte frames (0x50, 32 random bytes, 0x00, 0x00) and the same byte stops it. Frames
// count only in pairs: 70 bytes at an even offset of one read. A key reply is one read of
// 35 to 50 bytes whose bytes 2..33 carry the key, each pair of bytes swapped.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "keygen/KeyGeneration.h"
#include "platform/Bytes.h"

class ISecureRandom;

inline constexpr size_t kFrameSize = 35;
inline constexpr size_t kFramePairSize = 70;
inline constexpr size_t kFramePairRandomBytes = 64;
// Bytes of one stream run (a run ends with this many or more).
inline constexpr size_t kStreamRunBytes = 131072;
// Replies of this length range outside stream mode are key replies.
inline constexpr size_t kMinKeyReply = 35;
inline constexpr size_t kMaxKeyReply = 50;
inline constexpr const char* kRandomByteFileName = "RandomByte.dat";

// True when the 70 bytes at offset form a frame pair (they must lie within size).
bool IsFramePairAt(const uint8_t* data, size_t size, size_t offset);

// The pair search over one read: positions P, P+2, ... (at most 35 of them, each with
// the whole pair inside the read) from P = 0; a hit at Q appends its 64 random bytes to
// out and resumes at Q + 70; a search without a hit drops the rest of the read. Returns
// the number of pairs found.
size_t ExtractFramePairs(const uint8_t* data, size_t size, TBytes& out);

// A key reply (35 to 50 bytes): the key (byte 2k = reply[3+2k], byte 2k+1 = reply[2+2k])
// and the 16 text lines "<reply[3+2k]> <reply[2+2k]>". Other lengths raise
// std::invalid_argument.
struct TKeyReply {
    TBytes Key;
    std::vector<std::string> Lines;
};
TKeyReply DecodeKeyReply(const uint8_t* data, size_t size);

// What one read of the receive handler amounts to.
enum class TRxKind {
    Short,           // fewer than 35 bytes: dropped (the connected hook runs)
    StreamProgress,  // stream mode, run not yet complete
    StreamComplete,  // stream mode, the run reached 131072 bytes: Stream holds them all
    KeyReply,        // 35..50 bytes outside stream mode
    Ignored          // more than 50 bytes outside stream mode
};

struct TRxResult {
    TRxKind Kind = TRxKind::Ignored;
    size_t Collected = 0;   // bytes of the run so far (stream mode)
    bool FileMode = false;  // StreamComplete: the run goes to "RandomByte.dat"
    TBytes Stream;          // StreamComplete: the run's bytes (moved out of the collector)
    TKeyReply Reply;        // KeyReply
};

// The state of the device link between reads: stream mode, file mode and the bytes of
// the current run.
class TDeviceReceiver {
public:
    bool StreamMode = false;
    bool SaveFileMode = false;
    TBytes MS;

    // Starts a run (the caller sends "S").
    void StartStream(bool fileMode);
    // Classifies one read and collects stream pairs. A completed run leaves stream mode
    // and empties MS (its bytes are in the result).
    TRxResult Receive(const uint8_t* data, size_t size);
    // Back to idle with an empty MS (the link closed).
    void Reset();
    ~TDeviceReceiver();
};

// Writes bytes to folder / "RandomByte.dat", replacing the file atomically (a temporary
// file beside it renamed over it; see zd::WriteWholeFile); an empty folder means the
// current directory. Only a regular file is replaced: a FIFO, device or folder of that
// name is refused and left as it is, and nothing waits on a FIFO's reader. A failure
// raises std::runtime_error naming the file.
std::filesystem::path WriteRandomByteFile(const TBytes& bytes, const std::filesystem::path& folder);

// A 32-byte key derived from a stream run at the hardest level of the key stretching
// (1000 picks per byte, 200000 HMAC rounds), with the randomness rate of the whole stream.
struct TStreamKey {
    TBytes Key;
    TRandomnessRate Rate;
};
TStreamKey MakeKeyFromStream(const TBytes& stream, const std::shared_ptr<ISecureRandom>& random,
                             const TPumpMessages& pump = {});

// 64 upper-case hexadecimal digits, most significant byte first.
std::string KeyToHex(const TBytes& key);
