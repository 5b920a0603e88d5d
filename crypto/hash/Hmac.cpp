/*
 * Implements HMAC two ways: an adapter that keys any IHash through its ipad/opad byte vectors, and
 * THmacSha256, which compresses the two key pads once at construction and keeps only the two
 * resulting SHA-256 chaining states. When the wrapped hash is a TBlockHash, the adapter clones its
 * state after the inner pad and after the outer pad, then starts each message from those saved
 * states. Otherwise it rebuilds the pads and absorbs the inner pad at every Initialize. Saved
 * states are shared with clones and rebuilt lazily after the key changes. HmacSha256Chain reuses
 * one THmacSha256 and one padded block for every round.
 */
#include "crypto/hash/Hmac.h"

#include <algorithm>
#include <cstring>

#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/Sha256.h"
#include "platform/Bytes.h"

// ---------------------------------------------------------------------------------------
// THMACNotBuildInAdapter

IHMACPtr THMACNotBuildInAdapter::CreateHMAC(const IHashPtr& hash, const TBytes& key) {
    ZD_CHECK(hash != nullptr);
    if (auto existing = std::dynamic_pointer_cast<IHMAC>(hash)) return existing;
    return std::make_shared<THMACNotBuildInAdapter>(hash, key);
}

THMACNotBuildInAdapter::THMACNotBuildInAdapter(IHashPtr underlyingHash, const TBytes& key)
    : THash(underlyingHash ? underlyingHash->GetHashSize() : 0, underlyingHash ? underlyingHash->GetBlockSize() : 0),
      FHash(std::move(underlyingHash)) {
    ZD_CHECK(FHash != nullptr);
    // FBlockHash stays null for hashes that are not TBlockHash, which sends Initialize,
    // TransformRaw and TransformFinal down the slow path; it points into FHash, which this adapter
    // keeps alive.
    FBlockHash = dynamic_cast<TBlockHash*>(FHash.get());
    // SetKey leaves FSavedValid false, so the first Initialize computes the pads and the saved
    // states.
    SetKey(key);
    // Zero pads of block size until UpdatePads fills them.
    FIpad.assign(static_cast<size_t>(FBlockSize), 0);
    FOpad.assign(static_cast<size_t>(FBlockSize), 0);
}

THMACNotBuildInAdapter::~THMACNotBuildInAdapter() {
    // Clear wipes the key and any saved state no clone still holds; the pads are wiped separately
    // because Clear leaves them.
    Clear();
    ZeroBytes(FIpad);
    ZeroBytes(FOpad);
}

std::string THMACNotBuildInAdapter::GetName() const { return "THMAC(" + FHash->GetName() + ")"; }

void THMACNotBuildInAdapter::UpdatePads() {
    const size_t blockSize = static_cast<size_t>(FHash->GetBlockSize());
    // Works on a copy so FKey is never replaced by its digest; the copy is wiped before returning.
    TBytes k = FKey;
    // Keys longer than the block are hashed first: a 100-byte key with a 64-byte block becomes the
    // hash's digest, which is then laid into the pads.
    if (k.size() > blockSize) {
        TBytes hashed = FHash->ComputeBytes(FKey)->GetBytes();
        ZeroBytes(k);
        k = std::move(hashed);
    }
    // Pad bytes past the key keep 0x36 / 0x5C, the same as XOR with zero, so shorter keys are
    // zero-extended without an explicit copy.
    FIpad.assign(blockSize, 0x36);
    FOpad.assign(blockSize, 0x5C);
    const size_t n = std::min(k.size(), blockSize);
    for (size_t i = 0; i < n; ++i) {
        FIpad[i] ^= k[i];
        FOpad[i] ^= k[i];
    }
    ZeroBytes(k);
}

void THMACNotBuildInAdapter::InvalidateSavedStates() {
    // The saved states may be shared with clones: drop the reference, wipe only our own.
    auto wipe = [](std::shared_ptr<TBlockHash>& state) {
        // A use_count of 1 means no clone holds this state, so its key-derived chaining state can
        // be reset; a shared one is only released.
        if (state && state.use_count() == 1) state->Initialize();
        state.reset();
    };
    wipe(FInnerStart);
    wipe(FOuterStart);
    FSavedValid = false;
}

void THMACNotBuildInAdapter::PrepareSavedStates() {
    // Saved states last until SetKey or Clear invalidates them, so only the first Initialize per
    // key pays for the pad compressions.
    if (FSavedValid) return;
    FHash->Initialize();
    UpdatePads();
    FHash->TransformBytes(FIpad);
    // Snapshot of the state after the inner pad; the cast yields null if Clone does not return a
    // TBlockHash, which the check below rejects.
    auto inner = std::dynamic_pointer_cast<TBlockHash>(FHash->Clone());
    // Leaves FHash in the after-opad state, which is why Initialize assigns the inner state after
    // calling this.
    FHash->Initialize();
    FHash->TransformBytes(FOpad);
    auto outer = std::dynamic_pointer_cast<TBlockHash>(FHash->Clone());
    ZD_CHECK(inner && outer);
    FInnerStart = std::move(inner);
    FOuterStart = std::move(outer);
    FSavedValid = true;
}

void THMACNotBuildInAdapter::Initialize() {
    if (FBlockHash != nullptr) {
        // Same result as recomputing the pads and absorbing the inner pad, without the
        // inner-pad compression once the key's states are saved.
        PrepareSavedStates();
        FBlockHash->AssignState(*FInnerStart);
        return;
    }
    FHash->Initialize();
    UpdatePads();
    FHash->TransformBytes(FIpad);
}

void THMACNotBuildInAdapter::TransformBytes(const TBytes& data, int32_t index, int32_t length) {
    // The range is checked in 64 bits so index + length cannot overflow; for example, index 10
    // with length 5 on 12 bytes fails.
    ZD_CHECK(index >= 0 && length >= 0 && static_cast<uint64_t>(index) + static_cast<uint64_t>(length) <= data.size());
    FHash->TransformBytes(data, index, length);
}

void THMACNotBuildInAdapter::TransformRaw(const uint8_t* data, size_t length) {
    if (FBlockHash != nullptr) {
        FBlockHash->TransformRaw(data, length);
        return;
    }
    THash::TransformRaw(data, length);
}

IHashResultPtr THMACNotBuildInAdapter::TransformFinal() {
    // The fast path needs the saved states. After SetKey mid-message FSavedValid is false, and the
    // pad vectors from the last UpdatePads are used instead.
    if (FBlockHash != nullptr && FSavedValid) {
        const size_t size = static_cast<size_t>(FHash->GetHashSize());
        // Stack buffer for the inner digest; the check below rejects hash sizes above 200 bytes.
        uint8_t inner[200];
        ZD_CHECK(size <= sizeof inner);
        FBlockHash->TransformFinalInto(inner);
        // Switching to the saved after-opad state replaces hashing opad as a block, so only the
        // inner digest and the final padding are compressed.
        FBlockHash->AssignState(*FOuterStart);
        FBlockHash->TransformRaw(inner, size);
        TBytes result(size);
        FBlockHash->TransformFinalInto(result.data());
        SecureZero(inner, size);
        // Re-initialising here lets the next message start at once; with the states saved, this is
        // just a state copy.
        Initialize();
        return std::make_shared<THashResult>(std::move(result));
    }
    // In the slow path the outer hash is fed on FHash right after its TransformFinal, and
    // Initialize then restarts the inner hash.
    TBytes inner = FHash->TransformFinal()->GetBytes();
    FHash->TransformBytes(FOpad);
    FHash->TransformBytes(inner);
    ZeroBytes(inner);
    IHashResultPtr result = FHash->TransformFinal();
    Initialize();
    return result;
}

IHashPtr THMACNotBuildInAdapter::Clone() const {
    // The copy gets its own clone of the underlying hash but shares the saved states by pointer,
    // which is why InvalidateSavedStates wipes only unshared ones.
    auto copy = std::make_shared<THMACNotBuildInAdapter>(FHash->Clone(), FKey);
    copy->FIpad = FIpad;
    copy->FOpad = FOpad;
    copy->FBufferSize = FBufferSize;
    copy->FInnerStart = FInnerStart;
    copy->FOuterStart = FOuterStart;
    copy->FSavedValid = FSavedValid;
    return copy;
}

void THMACNotBuildInAdapter::Clear() {
    // The key is zeroed, not emptied, so a later Initialize keys the hash with that many zero
    // bytes.
    ZeroBytes(FKey);
    InvalidateSavedStates();
}

TBytes THMACNotBuildInAdapter::GetKey() const { return FKey; }

void THMACNotBuildInAdapter::SetKey(const TBytes& key) {
    // The old key bytes are overwritten before the new key is assigned.
    ZeroBytes(FKey);
    FKey = key;
    InvalidateSavedStates();
}

// ---------------------------------------------------------------------------------------
// THmacSha256

namespace {

// Big-endian store, as SHA-256 emits its state words most significant byte first.
inline void StoreBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Starting chaining state, copied into FInner and FOuter before each pad block is compressed.
const uint32_t kSha256Iv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Finishes a SHA-256 whose state has absorbed prefixBytes (a multiple of 64) and now gets
// the length bytes at data; writes the digest.
void FinishSha256(uint32_t state[8], uint64_t prefixBytes, const uint8_t* data, size_t length, uint8_t out[32]) {
    // Whole 64-byte blocks are compressed straight from the input; only the remainder is copied.
    const size_t blocks = length / 64;
    if (blocks > 0) Sha256Compress(state, data, blocks);
    const size_t rest = length - blocks * 64;
    uint8_t tail[128] = {0};
    if (rest > 0) std::memcpy(tail, data + blocks * 64, rest);
    // Example: length 100 after a 64-byte prefix compresses one block and leaves rest 36, so 0x80
    // goes to tail[36] and one tail block carries (64+100)*8 = 1312 bits in its last 8 bytes. With
    // rest 56..63 the marker and length no longer fit, so two tail blocks are used and the length
    // ends at tail[127].
    tail[rest] = 0x80;
    const size_t tailBlocks = rest < 56 ? 1 : 2;
    const uint64_t bits = (prefixBytes + length) * 8u;
    for (int i = 0; i < 8; ++i) tail[tailBlocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    Sha256Compress(state, tail, tailBlocks);
    SecureZero(tail, sizeof tail);
    for (int i = 0; i < 8; ++i) StoreBE32(out + 4 * i, state[i]);
}

}  // namespace

THmacSha256::THmacSha256(const TBytes& key) : THmacSha256(key.data(), key.size()) {}

THmacSha256::THmacSha256(const uint8_t* key, size_t keyLength) {
    uint8_t k[64] = {0};
    // Keys over 64 bytes are replaced by their 32-byte SHA-256 digest; an empty key leaves k all
    // zeros.
    if (keyLength > 64) {
        Sha256(key, keyLength, k);
    } else if (keyLength > 0) {
        std::memcpy(k, key, keyLength);
    }
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x36);
    std::memcpy(FInner.data(), kSha256Iv, sizeof kSha256Iv);
    // One compression of the key-XOR-ipad block; messages therefore resume after a 64-byte prefix.
    Sha256Compress(FInner.data(), pad, 1);
    for (int i = 0; i < 64; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x5C);
    std::memcpy(FOuter.data(), kSha256Iv, sizeof kSha256Iv);
    Sha256Compress(FOuter.data(), pad, 1);
    SecureZero(k, sizeof k);
    SecureZero(pad, sizeof pad);
}

THmacSha256::~THmacSha256() {
    SecureZero(FInner.data(), sizeof(uint32_t) * 8);
    SecureZero(FOuter.data(), sizeof(uint32_t) * 8);
}

void THmacSha256::Compute(const uint8_t* data, size_t length, uint8_t mac[32]) const {
    uint32_t state[8];
    uint8_t inner[32];
    std::memcpy(state, FInner.data(), sizeof state);
    // The inner hash resumes after the 64-byte pad block, hence prefixBytes 64.
    FinishSha256(state, 64, data, length, inner);
    std::memcpy(state, FOuter.data(), sizeof state);
    // The outer message is the 32-byte inner digest, 96 bytes in total, so a single tail block.
    FinishSha256(state, 64, inner, 32, mac);
    SecureZero(inner, sizeof inner);
    SecureZero(state, sizeof state);
}

TBytes THmacSha256::Compute(const TBytes& data) const {
    TBytes mac(32);
    Compute(data.data(), data.size(), mac.data());
    return mac;
}

void THmacSha256::Compute32(const uint8_t data[32], uint8_t mac[32]) const {
    // One padded block each for the inner and the outer hash: 64 key bytes + 32 bytes.
    alignas(16) uint8_t block[64] = {0};
    // Bytes 0..31 take each message. Bytes 32..63 hold fixed padding that serves both the inner
    // and the outer compression, since each hashes 64 + 32 bytes.
    block[32] = 0x80;
    block[62] = 0x03;  // (64 + 32) * 8 = 768 bits = 0x0300
    uint32_t state[8];
    Round32(block, state, data, mac);
    SecureZero(block, sizeof block);
    SecureZero(state, sizeof state);
}

void THmacSha256::Round32(uint8_t block[64], uint32_t state[8], const uint8_t* data, uint8_t* mac) const {
    // data is fully copied into the block before mac is written, which is what lets data and mac
    // alias.
    std::memcpy(block, data, 32);
    std::memcpy(state, FInner.data(), 32);
    Sha256Compress(state, block, 1);
    // The inner digest overwrites the message half of the block, so the same padded block feeds
    // the outer compression.
    for (int i = 0; i < 8; ++i) StoreBE32(block + 4 * i, state[i]);
    std::memcpy(state, FOuter.data(), 32);
    Sha256Compress(state, block, 1);
    for (int i = 0; i < 8; ++i) StoreBE32(mac + 4 * i, state[i]);
}

TBytes HmacSha256(const TBytes& key, const TBytes& data) { return THmacSha256(key).Compute(data); }

TBytes HmacSha256Chain(const TBytes& key, const TBytes& salt, int32_t iterations) {
    // With iterations 1 the result is just U1, since the loop below starts at 2.
    if (iterations < 1) throw EArgumentCryptoException("Iterations must be at least 1");
    const THmacSha256 mac(key);
    uint8_t u[32];
    // U1 takes the general path because the salt may have any length; later rounds hash 32-byte
    // inputs through Round32.
    mac.Compute(salt.data(), salt.size(), u);
    uint8_t t[32];
    std::memcpy(t, u, 32);
    // The padded block and the state are set up once and wiped once, not per round.
    alignas(16) uint8_t block[64] = {0};
    block[32] = 0x80;
    block[62] = 0x03;
    uint32_t state[8];
    for (int32_t i = 2; i <= iterations; ++i) {
        // u is updated in place with data and mac aliased; for example, iterations 3 gives t = U1
        // ^ U2 ^ U3.
        mac.Round32(block, state, u, u);
        for (int j = 0; j < 32; ++j) t[j] ^= u[j];
    }
    TBytes result(t, t + 32);
    SecureZero(u, sizeof u);
    SecureZero(t, sizeof t);
    SecureZero(block, sizeof block);
    SecureZero(state, sizeof state);
    return result;
}
