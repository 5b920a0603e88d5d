#pragma once
// AES block cipher (FIPS 197) for 128-, 192- and 256-bit keys, in the one-table form:
// one 1 KiB round table per direction, rotated for the other three row positions, and a
// per-engine copy of the S-box (or inverse S-box) for the last round.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/hash/BlockCipher.h"

class IAesEngine : public IBlockCipher {};

class TAesEngine : public IAesEngine {
public:
    TAesEngine();
    ~TAesEngine() override;
    TAesEngine(const TAesEngine&) = delete;
    TAesEngine& operator=(const TAesEngine&) = delete;

    // "AES".
    std::string GetAlgorithmName() const override;
    // Always False: AES only works on whole 16-byte blocks.
    bool GetIsPartialBlockOkay() const override;
    // parameters must be an IKeyParameter with a 16-, 24- or 32-byte key.
    void Init(bool forEncryption, const ICipherParametersPtr& parameters) override;
    int32_t ProcessBlock(const TBytes& input, int32_t inOff, TBytes& output, int32_t outOff) override;
    // Nothing to reset: the engine keeps no chaining state.
    void Reset() override;
    // 16.
    int32_t GetBlockSize() const override;

    // Number of rounds of the current key (10, 12 or 14); 0 before Init.
    int32_t GetRounds() const { return FROUNDS; }

private:
    using TRoundKey = std::array<uint32_t, 4>;

    void GenerateWorkingKey(bool forEncryption, TBytes& key);
    void WipeWorkingKey();
    void EncryptBlock();
    void DecryptBlock();

    int32_t FROUNDS = 0;
    std::vector<TRoundKey> FWorkingKey;
    uint32_t FC0 = 0, FC1 = 0, FC2 = 0, FC3 = 0;
    bool FforEncryption = false;
    std::array<uint8_t, 256> Fstate{};
};

using IAesEnginePtr = std::shared_ptr<IAesEngine>;
