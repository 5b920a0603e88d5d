// Modular inversion by the binary extended Euclid on word arrays.
#include "crypto/ec/nat/Mod.h"

#include <atomic>
#include <bit>
#include <mutex>

#include "crypto/ec/nat/Nat.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/SecureRandom.h"

namespace {
std::once_flag gModBoot;
ISecureRandomPtr gModRandomSource;  // the class random source; nothing draws from it
}  // namespace

void TMod::Boot() {
  std::call_once(gModBoot, [] {
    TBigInteger::Boot();
    TSecureRandom::Boot();
    gModRandomSource = TSecureRandom::Create();
  });
}

int32_t TMod::InversionStep(int32_t len, const uint32_t* p, uint32_t* u, int32_t uLen, uint32_t* x, int32_t xc) {
  int32_t count = 0;
  while (u[0] == 0) {
    TNat::ShiftDownWord(uLen, u, 0);
    count += 32;
  }
  const int32_t zeroes = std::countr_zero(u[0]);
  if (zeroes > 0) {
    TNat::ShiftDownBits(uLen, u, zeroes, 0);
    count += zeroes;
  }
  for (int32_t i = 0; i < count; ++i) {
    if ((x[0] & 1u) != 0) {
      if (xc < 0)
        xc += static_cast<int32_t>(TNat::AddTo(len, p, x));
      else
        xc += TNat::SubFrom(len, p, x);
    }
    ZD_CHECK(xc == 0 || xc == -1);
    TNat::ShiftDownBit(len, x, static_cast<uint32_t>(xc));
  }
  return xc;
}

void TMod::Invert(int32_t len, const uint32_t* p, const uint32_t* x, uint32_t* z) {
  ZD_CHECK(len > 0);
  if (TNat::IsZero(len, x)) throw EArgumentCryptoException("cannot be 0, \"x\"");
  if ((p[0] & 1u) == 0) throw EArgumentCryptoException("Modulus must be Odd");
  if (TNat::IsOne(len, x)) {
    std::copy(x, x + len, z);
    return;
  }
  std::vector<uint32_t> u(x, x + len), a(static_cast<size_t>(len), 0);
  a[0] = 1;
  int32_t ac = 0;
  auto finish = [&](int32_t c, const std::vector<uint32_t>& w) {
    if (c < 0)
      TNat::Add(len, w.data(), p, z);
    else
      std::copy(w.begin(), w.end(), z);
  };
  if ((u[0] & 1u) == 0) {
    ac = InversionStep(len, p, u.data(), len, a.data(), ac);
  }
  if (TNat::IsOne(len, u.data())) {
    finish(ac, a);
    return;
  }
  std::vector<uint32_t> v(p, p + len), b(static_cast<size_t>(len), 0);
  int32_t bc = 0;
  int32_t uvLen = len;
  for (;;) {
    while (u[static_cast<size_t>(uvLen - 1)] == 0 && v[static_cast<size_t>(uvLen - 1)] == 0) --uvLen;
    if (TNat::Gte(len, u.data(), v.data())) {
      TNat::SubFrom(len, v.data(), u.data());
      // u = v means gcd(x, p) = u > 1: there is no inverse (and the loop would not end).
      if (TNat::IsZero(len, u.data())) throw EArithmeticCryptoException("Numbers not Relatively Prime.");
      ZD_CHECK((u[0] & 1u) == 0);
      ac += TNat::SubFrom(len, b.data(), a.data()) - bc;
      ac = InversionStep(len, p, u.data(), uvLen, a.data(), ac);
      if (TNat::IsOne(len, u.data())) {
        finish(ac, a);
        return;
      }
    } else {
      TNat::SubFrom(len, u.data(), v.data());
      ZD_CHECK((v[0] & 1u) == 0);
      bc += TNat::SubFrom(len, a.data(), b.data()) - ac;
      bc = InversionStep(len, p, v.data(), uvLen, b.data(), bc);
      if (TNat::IsOne(len, v.data())) {
        finish(bc, b);
        return;
      }
    }
  }
}

void TMod::Invert(const std::vector<uint32_t>& p, const std::vector<uint32_t>& x, std::vector<uint32_t>& z) {
  if (p.empty() || x.size() != p.size()) throw EArgumentCryptoException("");
  z.assign(p.size(), 0);
  Invert(static_cast<int32_t>(p.size()), p.data(), x.data(), z.data());
}
