/*
 * Turns scalars into signed-digit forms (window NAF, compact window NAF, NAF, joint sparse form)
 * and builds, per point, the "ec_wnaf" record of odd multiples that window-NAF multiplication
 * indexes by digit. The static Precompute entry points hand a callback to the curve's Precompute
 * under PRECOMP_NAME. The curve gives the callback whatever record is already on the point. The
 * callback either returns that record when it already meets the width and table length, or builds
 * a new one that keeps the old tables and extends them. ConfigureBasepoint only stores a
 * configured width, which later TWNafCallback runs raise their width to. Records are kept from
 * holding the point they hang off.
 */
#include "crypto/ec/multiplier/WNafUtilities.h"

#include <algorithm>

#include "crypto/ec/bigint/BigInteger.h"
#include "crypto/ec/curve/ECCurve.h"
#include "crypto/ec/curve/ECPoint.h"
#include "crypto/ec/endo/ECEndomorphism.h"
#include "crypto/ec/multiplier/ECAlgorithms.h"
#include "crypto/ec/multiplier/PointCurve.h"
#include "crypto/hash/CryptoExceptions.h"

// Digit forms, all least significant digit first:
//  - window NAF: one signed byte per bit position; non-zero digits are odd, below
//    2^(w-1) in absolute value and followed by at least w - 1 zeros;
//  - compact window NAF: one word per non-zero digit, the digit in the high 16 bits and
//    the number of zero positions below it (since the previous digit) in the low 16;
//  - joint sparse form: one byte per position, first scalar's digit in the high nibble.

namespace {

// Entry i is always (2i+1)P whatever the width, so a longer table serves a smaller width
// unchanged.
bool CheckTable(const TECPointArray& table, int32_t reqLen) { return static_cast<int32_t>(table.size()) >= reqLen; }

bool CheckExisting(const std::shared_ptr<IWNafPreCompInfo>& existingWNaf, int32_t width, int32_t reqPreCompLen,
                   bool includeNegated) {
    // Reused only when the width covers both the request and the record's own configured width,
    // and the needed tables already have reqPreCompLen entries; a record below its confWidth is
    // therefore rebuilt and grown.
    return existingWNaf && existingWNaf->GetWidth() >= std::max(existingWNaf->GetConfWidth(), width) &&
           CheckTable(existingWNaf->GetPreComp(), reqPreCompLen) &&
           (!includeNegated || CheckTable(existingWNaf->GetPreCompNeg(), reqPreCompLen));
}

// Replaces every reference to owner among the points of a record by one equal copy, so
// that the record stored on owner never holds owner itself.
void ReplaceOwner(const IECPointPtr& owner, TECPointArray& preComp, TECPointArray& preCompNeg, IECPointPtr& twiceP) {
    IECPointPtr copy;
    auto replace = [&](IECPointPtr& q) {
        // Compares identity, not value: only slots holding owner's own object are replaced.
        if (q.get() != owner.get()) return;
        // Made lazily, and one copy is shared by every replaced slot.
        if (!copy) copy = multiplier_detail::DistinctCopy(owner);
        q = copy;
    };
    for (auto& q : preComp) replace(q);
    for (auto& q : preCompNeg) replace(q);
    replace(twiceP);
}

std::shared_ptr<IWNafPreCompInfo> AsWNaf(const std::shared_ptr<IPreCompInfo>& info) {
    auto result = std::dynamic_pointer_cast<IWNafPreCompInfo>(info);
    // Raised when the curve stored some other record type under PRECOMP_NAME.
    if (!result) throw EInvalidOperationCryptoException("Invalid WNaf Precomputation Record");
    return result;
}

void CheckBitLength(const TBigInteger& k) {
    // Rejects scalars of 2^16 bits or more, since compact forms keep zero counts in the low 16
    // bits of a word.
    if ((k.GetBitLength() >> 16) != 0) throw EArgumentCryptoException("bitLength < 2");
}

}  // namespace

// A record that carries only the configured width of a base point.
TWNafUtilities::TBasePointCallback::TBasePointCallback(int32_t confWidth) : FConfWidth(confWidth) {}

std::shared_ptr<IPreCompInfo> TWNafUtilities::TBasePointCallback::Precompute(
    const std::shared_ptr<IPreCompInfo>& existing) {
    auto existingWNaf = std::dynamic_pointer_cast<IWNafPreCompInfo>(existing);
    // Same configured width: the stored record is kept and only its countdown is reset to 0.
    if (existingWNaf && existingWNaf->GetConfWidth() == FConfWidth) {
        existingWNaf->SetPromotionCountdown(0);
        return existing;
    }
    // Otherwise a new record takes the new configured width and carries over any tables, 2P and
    // width, so no points are recomputed.
    auto result = std::make_shared<TWNafPreCompInfo>();
    result->SetPromotionCountdown(0);
    result->SetConfWidth(FConfWidth);
    if (existingWNaf) {
        result->SetPreComp(existingWNaf->GetPreComp());
        result->SetPreCompNeg(existingWNaf->GetPreCompNeg());
        result->SetTwice(existingWNaf->GetTwice());
        result->SetWidth(existingWNaf->GetWidth());
    }
    return result;
}

// The odd multiples P, 3P, 5P, ... of a point (and their negations).
TWNafUtilities::TWNafCallback::TWNafCallback(const std::shared_ptr<IECPoint>& p, int32_t minWidth, bool includeNegated)
    : Fm_p(p), FminWidth(minWidth), Fm_includeNegated(includeNegated) {}

std::shared_ptr<IPreCompInfo> TWNafUtilities::TWNafCallback::Precompute(const std::shared_ptr<IPreCompInfo>& existing) {
    auto existingWNaf = std::dynamic_pointer_cast<IWNafPreCompInfo>(existing);

    // The table needs 2^(width-2) odd multiples, e.g. width 5 needs 8 points, P through 15P.
    int32_t width = std::max(2, std::min(16, FminWidth));
    int32_t reqPreCompLen = 1 << (width - 2);

    if (CheckExisting(existingWNaf, width, reqPreCompLen, Fm_includeNegated)) {
        existingWNaf->DecrementPromotionCountdown();
        return existing;
    }

    auto result = std::make_shared<TWNafPreCompInfo>();
    IECCurvePtr c = Fm_p->GetCurve();
    TECPointArray preComp;
    TECPointArray preCompNeg;
    IECPointPtr twiceP;

    if (existingWNaf) {
        // The new record inherits the countdown (decremented on the old record), the configured
        // width and the tables, which are only extended below.
        result->SetPromotionCountdown(existingWNaf->DecrementPromotionCountdown());
        result->SetConfWidth(existingWNaf->GetConfWidth());
        preComp = existingWNaf->GetPreComp();
        preCompNeg = existingWNaf->GetPreCompNeg();
        twiceP = existingWNaf->GetTwice();
    }

    // Raised to the configured width and capped at 16, e.g. a base point configured to 8 gets 64
    // entries even when minWidth is 4.
    width = std::min(16, std::max(width, result->GetConfWidth()));
    reqPreCompLen = 1 << (width - 2);

    const int32_t iniPreCompLen = static_cast<int32_t>(preComp.size());
    if (iniPreCompLen < reqPreCompLen) {
        preComp.resize(static_cast<size_t>(reqPreCompLen));
        if (reqPreCompLen == 1) {
            // Only P is needed, stored normalised.
            preComp[0] = Fm_p->Normalize();
        } else {
            int32_t curPreCompLen = iniPreCompLen;
            if (curPreCompLen == 0) {
                // An empty table starts from P as given; NormalizeAll below covers it because its
                // range starts at iniPreCompLen = 0.
                preComp[0] = Fm_p;
                curPreCompLen = 1;
            }

            IECFieldElementPtr iso;
            if (reqPreCompLen == 2) {
                // 3P in one call rather than a double and an add.
                preComp[1] = Fm_p->ThreeTimes();
            } else {
                // Each further entry is the previous one plus 2P; a 2P kept in the record is
                // reused, so extending a table costs only the additions.
                IECPointPtr isoTwiceP = twiceP;
                IECPointPtr last = preComp[static_cast<size_t>(curPreCompLen - 1)];
                if (!isoTwiceP) {
                    isoTwiceP = preComp[0]->Twice();
                    // The record keeps the real 2P on the original curve, not the isomorphic one.
                    twiceP = isoTwiceP;
                    // On an isomorphic curve where 2P is affine, each addition of 2P
                    // takes the cheaper mixed (Z = 1) form.
                    if (!twiceP->GetIsInfinity() && TECAlgorithms::IsFpCurve(c) && c->GetFieldSize() >= 64) {
                        switch (c->GetCoordinateSystem()) {
                            case COORD_JACOBIAN:
                            case COORD_JACOBIAN_CHUDNOVSKY:
                            case COORD_JACOBIAN_MODIFIED: {
                                iso = twiceP->GetZCoord(0);
                                // The raw Jacobian X and Y of 2P, read as affine, give 2P on the
                                // curve isomorphic by its Z; scaling last by Z^2 and Z^3 moves it
                                // onto that same curve.
                                isoTwiceP = c->CreatePoint(twiceP->GetXCoord()->ToBigInteger(),
                                                           twiceP->GetYCoord()->ToBigInteger());
                                IECFieldElementPtr iso2 = iso->Square();
                                IECFieldElementPtr iso3 = iso2->Multiply(iso);
                                last = last->ScaleX(iso2)->ScaleY(iso3);
                                // With an empty table last is P, so entry 0 must also be the
                                // scaled P before NormalizeAll maps the range back with iso.
                                if (iniPreCompLen == 0) preComp[0] = last;
                                break;
                            }
                            default: break;
                        }
                    }
                }
                // E.g. growing from 2 to 4 entries adds 5P = 3P + 2P and 7P = 5P + 2P.
                while (curPreCompLen < reqPreCompLen) {
                    last = last->Add(isoTwiceP);
                    preComp[static_cast<size_t>(curPreCompLen++)] = last;
                }
            }
            // Normalises the new entries and, on the isomorphic curve, maps them back.
            c->NormalizeAll(preComp, iniPreCompLen, reqPreCompLen - iniPreCompLen, iso);
        }
    }

    if (Fm_includeNegated) {
        size_t pos = preCompNeg.size();
        // Only the missing negations are made, each from the entry at the same index.
        if (pos < static_cast<size_t>(reqPreCompLen)) {
            preCompNeg.resize(static_cast<size_t>(reqPreCompLen));
            for (; pos < preCompNeg.size(); ++pos) preCompNeg[pos] = preComp[pos]->Negate();
        }
    }

    // The record hangs off Fm_p, so it must not hold Fm_p itself (a reference cycle
    // that would keep the point alive once its table is kept): use an equal copy. Besides
    // the first entry, the point at infinity is its own double, triple and negation.
    ReplaceOwner(Fm_p, preComp, preCompNeg, twiceP);
    result->SetPreComp(preComp);
    result->SetPreCompNeg(preCompNeg);
    result->SetTwice(twiceP);
    result->SetWidth(width);
    return result;
}

// The record of a mapped point, made by mapping another point's record.
TWNafUtilities::TPointMapCallback::TPointMapCallback(const std::shared_ptr<IECPoint>& p,
                                                     const std::shared_ptr<IECPointMap>& pointMap,
                                                     const std::shared_ptr<IWNafPreCompInfo>& fromWNaf,
                                                     bool includeNegated)
    : Fm_p(p), FpointMap(pointMap), FfromWNaf(fromWNaf), FIncludeNegated(includeNegated) {}

std::shared_ptr<IPreCompInfo> TWNafUtilities::TPointMapCallback::Precompute(
    const std::shared_ptr<IPreCompInfo>& existing) {
    auto existingWNaf = std::dynamic_pointer_cast<IWNafPreCompInfo>(existing);
    // Width and length come from the source record, so entry i of the mapped table is the map of
    // the source's entry i.
    const int32_t width = FfromWNaf->GetWidth();
    const TECPointArray preCompP = FfromWNaf->GetPreComp();
    const int32_t reqPreCompLen = static_cast<int32_t>(preCompP.size());

    if (CheckExisting(existingWNaf, width, reqPreCompLen, FIncludeNegated)) {
        existingWNaf->DecrementPromotionCountdown();
        return existing;
    }

    auto result = std::make_shared<TWNafPreCompInfo>();
    // The countdown is copied from the source record, not from any record already on the point.
    result->SetPromotionCountdown(FfromWNaf->GetPromotionCountdown());

    IECPointPtr twiceQ = FfromWNaf->GetTwice();
    // 2P is mapped only when the source kept one.
    if (twiceQ) twiceQ = FpointMap->Map(twiceQ);

    TECPointArray preCompQ(preCompP.size());
    for (size_t i = 0; i < preCompP.size(); ++i) preCompQ[i] = FpointMap->Map(preCompP[i]);

    TECPointArray preCompNegQ;
    if (FIncludeNegated) {
        preCompNegQ.resize(preCompQ.size());
        // Negations are taken of the mapped points.
        for (size_t i = 0; i < preCompQ.size(); ++i) preCompNegQ[i] = preCompQ[i]->Negate();
    }

    // As for any record: never the point it is stored on.
    ReplaceOwner(Fm_p, preCompQ, preCompNegQ, twiceQ);
    result->SetTwice(twiceQ);
    result->SetPreComp(preCompQ);
    result->SetWidth(width);
    if (FIncludeNegated) result->SetPreCompNeg(preCompNegQ);
    return result;
}

const std::vector<int32_t>& TWNafUtilities::DEFAULT_WINDOW_SIZE_CUTOFFS() {
    static const std::vector<int32_t> cutoffs{13, 41, 121, 337, 897, 2305};
    return cutoffs;
}

int32_t TWNafUtilities::GetWindowSize(int32_t bits) { return GetWindowSize(bits, DEFAULT_WINDOW_SIZE_CUTOFFS(), 16); }

int32_t TWNafUtilities::GetWindowSize(int32_t bits, int32_t maxWidth) {
    return GetWindowSize(bits, DEFAULT_WINDOW_SIZE_CUTOFFS(), maxWidth);
}

int32_t TWNafUtilities::GetWindowSize(int32_t bits, const std::vector<int32_t>& windowSizeCutoffs) {
    return GetWindowSize(bits, windowSizeCutoffs, 16);
}

int32_t TWNafUtilities::GetWindowSize(int32_t bits, const std::vector<int32_t>& windowSizeCutoffs, int32_t maxWidth) {
    int32_t w = 0;
    for (; w < static_cast<int32_t>(windowSizeCutoffs.size()); ++w) {
        if (bits < windowSizeCutoffs[static_cast<size_t>(w)]) break;
    }
    // E.g. 256 bits: 256 ≥ 13, 41, 121 but < 337, so w = 3 and the width is 5; below 13 bits it is
    // 2.
    return std::max(2, std::min(maxWidth, w + 2));
}

void TWNafUtilities::ConfigureBasepoint(const std::shared_ptr<IECPoint>& p) {
    IECCurvePtr c = p->GetCurve();
    if (!c) return;
    TBigInteger n = c->GetOrder();
    // Without a curve order, the field size plus one is used as the bit count.
    const int32_t bits = n.GetIsInitialized() ? n.GetBitLength() : c->GetFieldSize() + 1;
    // E.g. a 256-bit order gives window 5 and configured width 8.
    const int32_t confWidth = std::min(16, GetWindowSize(bits, 16) + 3);
    c->Precompute(p, PRECOMP_NAME, std::make_shared<TWNafUtilities::TBasePointCallback>(confWidth));
}

std::shared_ptr<IWNafPreCompInfo> TWNafUtilities::Precompute(const std::shared_ptr<IECPoint>& p, int32_t minWidth,
                                                             bool includeNegated) {
    IECCurvePtr c = multiplier_detail::CurveOf(p);
    // The curve runs the callback on the record already stored on p and stores the result, which
    // may be that same record.
    return AsWNaf(c->Precompute(p, PRECOMP_NAME, std::make_shared<TWNafCallback>(p, minWidth, includeNegated)));
}

std::shared_ptr<IWNafPreCompInfo> TWNafUtilities::PrecomputeWithPointMap(
    const std::shared_ptr<IECPoint>& p, const std::shared_ptr<IECPointMap>& pointMap,
    const std::shared_ptr<IWNafPreCompInfo>& fromWNaf, bool includeNegated) {
    IECCurvePtr c = multiplier_detail::CurveOf(p);
    return AsWNaf(
        c->Precompute(p, PRECOMP_NAME, std::make_shared<TPointMapCallback>(p, pointMap, fromWNaf, includeNegated)));
}

std::shared_ptr<IWNafPreCompInfo> TWNafUtilities::GetWNafPreCompInfo(const std::shared_ptr<IECPoint>& p) {
    return GetWNafPreCompInfo(multiplier_detail::CurveOf(p)->GetPreCompInfo(p, PRECOMP_NAME));
}

std::shared_ptr<IWNafPreCompInfo> TWNafUtilities::GetWNafPreCompInfo(const std::shared_ptr<IPreCompInfo>& preCompInfo) {
    // Null when there is no record or it is of another type.
    return std::dynamic_pointer_cast<IWNafPreCompInfo>(preCompInfo);
}

std::vector<int8_t> TWNafUtilities::GenerateWindowNaf(int32_t width, const TBigInteger& k) {
    if (width == 2) return GenerateNaf(k);
    // Digits must fit int8_t: for width 8 they are odd and below 128 in absolute value.
    if (width < 2 || width > 8) throw EArgumentCryptoException("Must be in the Range [2, 8], \"width\"");
    if (k.GetSignValue() == 0) return {};

    // One slot per bit plus one for a final carry.
    std::vector<int8_t> wnaf(static_cast<size_t>(k.GetBitLength()) + 1);
    const int32_t pow2 = 1 << width;
    const int32_t mask = pow2 - 1;
    const int32_t sign = static_cast<int32_t>(static_cast<uint32_t>(pow2) >> 1);

    TBigInteger x = k;
    bool carry = false;
    size_t length = 0;
    int32_t pos = 0;
    while (pos <= x.GetBitLength()) {
        // A bit equal to the carry adds to an even value at that position, giving a zero digit.
        if (x.TestBit(pos) == carry) {
            ++pos;
            continue;
        }
        x = x.ShiftRight(pos);
        // The low width bits plus carry; when the sign bit is set, the digit becomes negative by
        // subtracting 2^width and carries 1 upward.
        int32_t digit = x.GetInt32Value() & mask;
        if (carry) ++digit;
        carry = (digit & sign) != 0;
        if (carry) digit -= pow2;
        // The first digit sits pos places up; each later one sits pos - 1 slots after the slot
        // following the previous digit.
        length += static_cast<size_t>(length > 0 ? pos - 1 : pos);
        wnaf[length++] = static_cast<int8_t>(digit);
        // Trace for width 3, k = 7: digit 7 becomes -1 with a carry, then 1 lands three places up,
        // giving {-1, 0, 0, 1}.
        pos = width;
    }
    wnaf.resize(length);
    return wnaf;
}

std::vector<int32_t> TWNafUtilities::GenerateCompactWindowNaf(int32_t width, const TBigInteger& k) {
    if (width == 2) return GenerateCompactNaf(k);
    if (width < 2 || width > 16) throw EArgumentCryptoException("Must be in the Range [2, 16], \"width\"");
    CheckBitLength(k);
    if (k.GetSignValue() == 0) return {};

    // Non-zero digits are at least width positions apart, so bitLength / width + 1 words suffice.
    std::vector<int32_t> wnaf(static_cast<size_t>(k.GetBitLength() / width) + 1);
    const int32_t pow2 = 1 << width;
    const int32_t mask = pow2 - 1;
    const int32_t sign = pow2 >> 1;

    TBigInteger x = k;
    bool carry = false;
    size_t length = 0;
    int32_t pos = 0;
    while (pos <= x.GetBitLength()) {
        if (x.TestBit(pos) == carry) {
            ++pos;
            continue;
        }
        x = x.ShiftRight(pos);
        int32_t digit = x.GetInt32Value() & mask;
        if (carry) ++digit;
        carry = (digit & sign) != 0;
        if (carry) digit -= pow2;
        const int32_t zeroes = length > 0 ? pos - 1 : pos;
        // Shifting through uint32_t puts the digit's two's complement in the high half, e.g. -1
        // with 2 zeroes gives 0xFFFF0002.
        wnaf[length++] = static_cast<int32_t>(static_cast<uint32_t>(digit) << 16) | zeroes;
        pos = width;
    }
    wnaf.resize(length);
    return wnaf;
}

std::vector<int8_t> TWNafUtilities::GenerateNaf(const TBigInteger& k) {
    if (k.GetSignValue() == 0) return {};
    TBigInteger _3k = k.ShiftLeft(1).Add(k);
    const int32_t digits = _3k.GetBitLength() - 1;
    std::vector<int8_t> naf(static_cast<size_t>(digits));
    // Bit i of 3k xor k marks a non-zero digit at position i - 1, negative when bit i of k is set.
    TBigInteger diff = _3k.Xor(k);
    for (int32_t i = 1; i < digits; ++i) {
        if (diff.TestBit(i)) {
            naf[static_cast<size_t>(i - 1)] = static_cast<int8_t>(k.TestBit(i) ? -1 : 1);
            // A NAF never has two adjacent non-zero digits, so the next position is skipped.
            ++i;
        }
    }
    // 3k is always longer than k, so the top bit of the xor is set and gives the leading 1; e.g. k
    // = 7: 10101 xor 00111 = 10010 gives {-1, 0, 0, 1}.
    naf[static_cast<size_t>(digits - 1)] = 1;
    return naf;
}

std::vector<int32_t> TWNafUtilities::GenerateCompactNaf(const TBigInteger& k) {
    CheckBitLength(k);
    if (k.GetSignValue() == 0) return {};
    TBigInteger _3k = k.ShiftLeft(1).Add(k);
    const int32_t bits = _3k.GetBitLength();
    // At most one non-zero digit in any two adjacent positions, so bits / 2 words suffice.
    std::vector<int32_t> naf(static_cast<size_t>(bits >> 1));
    TBigInteger diff = _3k.Xor(k);
    const int32_t highBit = bits - 1;
    size_t length = 0;
    int32_t zeroes = 0;
    for (int32_t i = 1; i < highBit; ++i) {
        if (!diff.TestBit(i)) {
            ++zeroes;
            continue;
        }
        const int32_t digit = k.TestBit(i) ? -1 : 1;
        naf[length++] = static_cast<int32_t>(static_cast<uint32_t>(digit) << 16) | zeroes;
        // The position after a digit is zero and skipped by ++i, so the next run starts at 1.
        zeroes = 1;
        ++i;
    }
    // The leading 1; e.g. k = 7 gives {(-1, 0), (1, 2)}.
    naf[length++] = (1 << 16) | zeroes;
    naf.resize(length);
    return naf;
}

std::vector<int8_t> TWNafUtilities::GenerateJsf(const TBigInteger& g, const TBigInteger& h) {
    // One more position than the longer scalar, for a final carry.
    const int32_t digits = std::max(g.GetBitLength(), h.GetBitLength()) + 1;
    std::vector<int8_t> jsf(static_cast<size_t>(digits));

    TBigInteger k0 = g;
    TBigInteger k1 = h;
    size_t j = 0;
    int32_t d0 = 0;
    int32_t d1 = 0;
    int32_t offset = 0;
    // Runs while a carry is pending or either scalar still has bits at or above offset.
    while ((d0 | d1) != 0 || k0.GetBitLength() > offset || k1.GetBitLength() > offset) {
        // The next three bits of g plus its carry, read from the low 32 bits only.
        const int32_t n0 =
            static_cast<int32_t>((static_cast<uint32_t>(k0.GetInt32Value()) >> offset) + static_cast<uint32_t>(d0)) & 7;
        const int32_t n1 =
            static_cast<int32_t>((static_cast<uint32_t>(k1.GetInt32Value()) >> offset) + static_cast<uint32_t>(d1)) & 7;

        int32_t u0 = n0 & 1;
        if (u0 != 0) {
            // Odd n gives 1 when n mod 4 = 1 and -1 when it is 3; the sign flips when n + u = 4
            // and the other scalar's n is 2 mod 4.
            u0 -= n0 & 2;
            if (n0 + u0 == 4 && (n1 & 3) == 2) u0 = -u0;
        }
        int32_t u1 = n1 & 1;
        if (u1 != 0) {
            u1 -= n1 & 2;
            if (n1 + u1 == 4 && (n0 & 3) == 2) u1 = -u1;
        }
        // The carry goes from 0 to 1 when u = -1 and from 1 to 0 when u = 1.
        if ((d0 << 1) == 1 + u0) d0 ^= 1;
        if ((d1 << 1) == 1 + u1) d1 ^= 1;

        // Shifting both values down every 30 positions keeps offset at most 29, so the three bits
        // read stay inside the 32-bit word.
        if (++offset == 30) {
            offset = 0;
            k0 = k0.ShiftRight(30);
            k1 = k1.ShiftRight(30);
        }
        // A -1 in the low nibble is masked to 0xF; in the high nibble the int8_t cast keeps 0xF0.
        jsf[j++] = static_cast<int8_t>((static_cast<uint32_t>(u0) << 4) | (static_cast<uint32_t>(u1) & 0xF));
    }
    jsf.resize(j);
    return jsf;
}

int32_t TWNafUtilities::GetNafWeight(const TBigInteger& k) {
    if (k.GetSignValue() == 0) return 0;
    TBigInteger _3k = k.ShiftLeft(1).Add(k);
    // The xor trick of GenerateNaf counts the non-zero digits, e.g. k = 7 gives 10010, weight 2.
    return _3k.Xor(k).GetBitCount();
}
