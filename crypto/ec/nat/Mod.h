#pragma once
// Inversion modulo an odd number on word arrays (least significant word first):
// Invert runs batches of variable-time division steps on 64-bit limbs; InvertBinary
// is the plain binary extended Euclid with the same results. Not constant time.
#include <cstdint>
#include <memory>
#include <vector>

class ISecureRandom;

class TMod {
public:
    // Class start-up: makes the class random source (nothing draws from it). Run once at
    // program start after TBigInteger::Boot; safe to call again.
    static void Boot();

    // z = x^-1 mod p for odd p of len words and 0 < x < p coprime to p.
    // x zero: EArgumentCryptoException "cannot be 0, "x"". An even p raises
    // EArgumentCryptoException "Modulus must be Odd"; an x sharing a factor with p raises
    // EArithmeticCryptoException "Numbers not Relatively Prime." (never loops).
    static void Invert(int32_t len, const uint32_t* p, const uint32_t* x, uint32_t* z);
    // The same result by the plain binary extended Euclid (InversionStep below); slower,
    // kept as the reference form.
    static void InvertBinary(int32_t len, const uint32_t* p, const uint32_t* x, uint32_t* z);
    // Same as Invert on arrays; p and x must have the same length, z is resized to it.
    static void Invert(const std::vector<uint32_t>& p, const std::vector<uint32_t>& x, std::vector<uint32_t>& z);
    // Divides u (uLen words) by its largest power of two and x (len words, signed carry
    // xc) by the same power of two modulo p; returns the new carry (0 or -1).
    static int32_t InversionStep(int32_t len, const uint32_t* p, uint32_t* u, int32_t uLen, uint32_t* x, int32_t xc);
};
