/*
 * Supplies ECDSA nonces in two ways. TRandomDsaKCalculator rejection-samples k from a random
 * source. THMacDsaKCalculator derives k from n, d and the message by keeping an HMAC key K and a
 * chain value V. Each calculator must be set up by its own Init overload before NextK, and the
 * other overload throws. For the HMAC calculator, Init seeds K and V and each NextK call advances
 * them, so repeated calls yield the next candidates.
 */
#include "crypto/ec/signer/DsaKCalculator.h"

#include <algorithm>

#include "crypto/ec/bigint/BigIntegers.h"
#include "crypto/hash/CryptoExceptions.h"

// ---- TRandomDsaKCalculator -------------------------------------------------------

void TRandomDsaKCalculator::Init(const TBigInteger& n, const ISecureRandomPtr& random) {
    Fq = n;
    Frandom = random;
}

void TRandomDsaKCalculator::Init(const TBigInteger&, const TBigInteger&, const TBytes&) {
    throw EInvalidOperationCryptoException("Operation not Supported");
}

TBigInteger TRandomDsaKCalculator::NextK() {
    // No k lies in [1, n - 1] for n <= 1: refuse instead of drawing for ever.
    if (!Frandom || !Fq.GetIsInitialized() || Fq.CompareTo(TBigInteger::One()) <= 0)
        throw EInvalidOperationCryptoException("Operation not Supported");
    const int32_t qBitLength = Fq.GetBitLength();
    for (;;) {
        TBigInteger k = TBigInteger::Create(qBitLength, Frandom);
        // Candidates equal to 0 or at least n are dropped and redrawn, so every returned k lies in
        // [1, n - 1].
        if (k.GetSignValue() > 0 && k.CompareTo(Fq) < 0) return k;
    }
}

// ---- THMacDsaKCalculator (RFC 6979, section 3.2) ---------------------------------

THMacDsaKCalculator::THMacDsaKCalculator(const IDigestPtr& digest) : FhMac(std::make_shared<THMac>(digest)) {
    // V and K get the MAC output length here, and Init overwrites their contents.
    FV.assign(static_cast<size_t>(FhMac->GetMacSize()), 0);
    FK.assign(static_cast<size_t>(FhMac->GetMacSize()), 0);
}

THMacDsaKCalculator::~THMacDsaKCalculator() {
    ZeroBytes(FK);
    ZeroBytes(FV);
}

void THMacDsaKCalculator::Init(const TBigInteger&, const ISecureRandomPtr&) {
    throw EInvalidOperationCryptoException("Operation not Supported");
}

void THMacDsaKCalculator::Init(const TBigInteger& n, const TBigInteger& d, const TBytes& message) {
    Fn = n;
    std::fill(FV.begin(), FV.end(), 0x01);
    std::fill(FK.begin(), FK.end(), 0x00);

    // This is qlen rounded up to whole bytes: a 256-bit n gives 32 and a 521-bit n gives 66. Both
    // x and m are left-padded to this size.
    const int32_t size = (n.GetBitLength() + 7) / 8;
    TBytes x = TBigIntegers::AsUnsignedByteArray(size, d);

    // bits2octets(message): bits2int, then one conditional subtraction of n.
    TBigInteger mInt = BitsToInt(message);
    // As an integer the message is below 2^qlen, and n is above 2^(qlen - 1). So a single
    // subtraction brings it below n.
    if (mInt.CompareTo(n) >= 0) mInt = mInt.Subtract(n);
    TBytes m = TBigIntegers::AsUnsignedByteArray(size, mInt);

    const int32_t vLen = static_cast<int32_t>(FV.size());

    FhMac->Init(std::make_shared<TKeyParameter>(FK));
    FhMac->BlockUpdate(FV, 0, vLen);
    FhMac->Update(0x00);
    FhMac->BlockUpdate(x, 0, static_cast<int32_t>(x.size()));
    FhMac->BlockUpdate(m, 0, static_cast<int32_t>(m.size()));
    FhMac->DoFinal(FK, 0);

    FhMac->Init(std::make_shared<TKeyParameter>(FK));
    FhMac->BlockUpdate(FV, 0, vLen);
    FhMac->DoFinal(FV, 0);

    // No Init comes before this block, so this MAC runs under the K set just above. The new K it
    // produces needs the Init that follows.
    FhMac->BlockUpdate(FV, 0, vLen);
    FhMac->Update(0x01);
    FhMac->BlockUpdate(x, 0, static_cast<int32_t>(x.size()));
    FhMac->BlockUpdate(m, 0, static_cast<int32_t>(m.size()));
    FhMac->DoFinal(FK, 0);

    FhMac->Init(std::make_shared<TKeyParameter>(FK));
    FhMac->BlockUpdate(FV, 0, vLen);
    FhMac->DoFinal(FV, 0);

    ZeroBytes(x);
    ZeroBytes(m);
}

TBigInteger THMacDsaKCalculator::NextK() {
    // Before Init (or for an order n <= 1) no k can be found: refuse instead of looping.
    if (!Fn.GetIsInitialized() || Fn.CompareTo(TBigInteger::One()) <= 0)
        throw EInvalidOperationCryptoException("Operation not Supported");
    TBytes t(static_cast<size_t>((Fn.GetBitLength() + 7) / 8));
    const int32_t vLen = static_cast<int32_t>(FV.size());

    for (;;) {
        size_t tOff = 0;
        while (tOff < t.size()) {
            FhMac->BlockUpdate(FV, 0, vLen);
            FhMac->DoFinal(FV, 0);
            // T is filled from successive V values. With a 32-byte V and a 66-byte T, the loop
            // copies 32 bytes, then 32, then 2.
            const size_t len = std::min(t.size() - tOff, FV.size());
            std::copy(FV.begin(), FV.begin() + static_cast<std::ptrdiff_t>(len),
                      t.begin() + static_cast<std::ptrdiff_t>(tOff));
            tOff += len;
        }

        TBigInteger k = BitsToInt(t);
        if (k.GetSignValue() > 0 && k.CompareTo(Fn) < 0) {
            ZeroBytes(t);
            return k;
        }

        // A rejected candidate updates K and then V, so the next try draws its T from new state.
        FhMac->BlockUpdate(FV, 0, vLen);
        FhMac->Update(0x00);
        FhMac->DoFinal(FK, 0);

        FhMac->Init(std::make_shared<TKeyParameter>(FK));
        FhMac->BlockUpdate(FV, 0, vLen);
        FhMac->DoFinal(FV, 0);
    }
}

TBigInteger THMacDsaKCalculator::BitsToInt(const TBytes& t) const {
    TBigInteger v = TBigInteger::Create(1, t);
    const int32_t tBits = static_cast<int32_t>(t.size()) * 8;
    const int32_t qBits = Fn.GetBitLength();
    // Keeps the leftmost qlen bits. For example, a 528-bit T with a 521-bit n is shifted right by
    // 7.
    if (tBits > qBits) v = v.ShiftRight(tBits - qBits);
    return v;
}
