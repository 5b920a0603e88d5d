/*
 * Adapts a keyed HMAC hash object to the IMac interface. The constructor builds the HMAC over the
 * digest's underlying hash with an empty key. Init installs the real key and initializes it,
 * Update and BlockUpdate feed bytes, and DoFinal copies out the tag, so Init must come before any
 * data.
 */
#include "crypto/ec/signer/HMac.h"

#include <algorithm>

#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/HashFactory.h"
#include "crypto/hash/Hmac.h"

THMac::THMac(const IDigestPtr& digest)
    : FDigest(digest), FHMAC(THashFactory::THMAC::CreateHMAC(digest->GetUnderlyingIHash(), TBytes{})) {}

THMac::~THMac() {
    // Destructors are implicitly noexcept, so an exception escaping Clear would terminate the
    // program; it is swallowed instead.
    try {
        Clear();
    } catch (...) {
    }
}

void THMac::Clear() {
    if (FHMAC) FHMAC->Clear();
}

std::string THMac::GetAlgorithmName() const { return FDigest->GetAlgorithmName() + "/HMAC"; }

int32_t THMac::GetMacSize() const { return FHMAC->GetHashSize(); }

void THMac::Update(uint8_t input) { FHMAC->TransformUntyped(&input, 1); }

void THMac::BlockUpdate(const TBytes& input, int32_t inOff, int32_t len) { FHMAC->TransformBytes(input, inOff, len); }

void THMac::Init(const ICipherParametersPtr& parameters) {
    auto keyParameter = std::dynamic_pointer_cast<IKeyParameter>(parameters);
    if (!keyParameter) throw EArgumentCryptoException("Parameters Must be a Key Parameter");
    TBytes key = keyParameter->GetKey();
    FHMAC->SetKey(key);
    // The local copy of the key is wiped once the HMAC has been given it.
    ZeroBytes(key);
    FHMAC->Initialize();
}

int32_t THMac::DoFinal(TBytes& output, int32_t outOff) {
    const int32_t macSize = GetMacSize();
    if (outOff < 0 || static_cast<int64_t>(output.size()) - outOff < macSize)
        throw EDataLengthCryptoException("Output Buffer Too Short");
    TBytes result = FHMAC->TransformFinal()->GetBytes();
    std::copy(result.begin(), result.end(), output.begin() + outOff);
    ZeroBytes(result);
    return static_cast<int32_t>(result.size());
}

TBytes THMac::DoFinal() {
    TBytes result(static_cast<size_t>(GetMacSize()));
    DoFinal(result, 0);
    return result;
}

void THMac::Reset() { FHMAC->Initialize(); }

IDigestPtr THMac::GetUnderlyingDigest() const { return FDigest; }
