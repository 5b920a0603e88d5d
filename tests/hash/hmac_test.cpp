// HMAC over any hash (RFC 2104), the fast HMAC-SHA-256 and its iterated chain: RFC 4231
// vectors, key handling, re-initialisation, and cross-checks against OpenSSL.
#include <gtest/gtest.h>

#include "HashTestUtil.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/DigestUtilities.h"
#include "crypto/hash/HashFactory.h"
#include "crypto/hash/Hmac.h"
#include "crypto/hash/Sha256.h"

namespace {

// One RFC 4231 case for HMAC-SHA-256: key, message and expected MAC as hex.
struct Rfc4231Case {
    const char* label;
    TBytes key;
    TBytes data;
    const char* mac;  // hex; case 5 is truncated to 128 bits
};

// Case 4 uses a 25-byte key; cases 6 and 7 use 131-byte keys, longer than SHA-256's 64-byte block,
// so the key is hashed first.
std::vector<Rfc4231Case> Rfc4231Cases() {
    return {
        {"1", TBytes(20, 0x0b), Ascii("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2", Ascii("Jefe"), Ascii("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3", TBytes(20, 0xaa), TBytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4", Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), TBytes(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"5", TBytes(20, 0x0c), Ascii("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
        {"6", TBytes(131, 0xaa), Ascii("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"7", TBytes(131, 0xaa),
         Ascii("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
               "to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
}

// Cuts the computed MAC's hex to the expected text's length, so case 5's 32 hex digits check only
// the first 16 bytes; full cases pass unchanged.
std::string Truncated(const TBytes& mac, const char* expected) {
    return ToHex(mac).substr(0, std::string(expected).size());
}

// The parameter names the SHA-256 engine; the instantiation below runs every test of this suite
// once per engine.
class HmacEngines : public Sha256EngineTest {};

TEST_P(HmacEngines, Rfc4231AllForms) {
    for (const auto& c : Rfc4231Cases()) {
        // A new HMAC per case, since each case has its own key.
        auto hmac = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateSHA2_256(), c.key);
        EXPECT_EQ(Truncated(hmac->ComputeBytes(c.data)->GetBytes(), c.mac), c.mac) << "ComputeBytes, case " << c.label;
        // Incremental: Initialize, byte by byte, final.
        hmac->Initialize();
        // One byte at a time also crosses every block boundary inside the data.
        for (size_t i = 0; i < c.data.size(); ++i) hmac->TransformBytes(c.data, static_cast<int32_t>(i), 1);
        EXPECT_EQ(Truncated(hmac->TransformFinal()->GetBytes(), c.mac), c.mac) << "pieces, case " << c.label;
        // The fast class takes the key once; Compute returns the MAC bytes directly.
        EXPECT_EQ(Truncated(THmacSha256(c.key).Compute(c.data), c.mac), c.mac) << "fast, case " << c.label;
        // The free function takes key and data in a single call.
        EXPECT_EQ(Truncated(HmacSha256(c.key, c.data), c.mac), c.mac) << "one shot, case " << c.label;
    }
}

TEST_P(HmacEngines, ChainEqualsIteratedHmac) {
    std::mt19937 rng(17);
    for (int32_t iterations : {1, 2, 3, 1000}) {
        const TBytes key = RandomBytes(rng, 32);
        const TBytes salt = RandomBytes(rng, 16);
        // The OpenSSL reference chain: U1 is the HMAC of the salt, each later U is the HMAC of the
        // previous U, and T is the xor of all of them, so three iterations give U1 ^ U2 ^ U3.
        TBytes u = OpenSslHmac(EVP_sha256(), key, salt);
        TBytes t = u;
        for (int32_t i = 2; i <= iterations; ++i) {
            u = OpenSslHmac(EVP_sha256(), key, u);
            for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
        }
        EXPECT_EQ(HmacSha256Chain(key, salt, iterations), t) << iterations;
    }
    // Zero iterations is rejected, so a chain always includes U1.
    EXPECT_THROW(HmacSha256Chain(TBytes(32, 1), TBytes(16, 2), 0), EArgumentCryptoException);
}

TEST_P(HmacEngines, FastFormsMatchOpenSslForAnyKeyAndMessageLength) {
    std::mt19937 rng(23);
    // Lengths around the 64-byte block: shorter keys are zero-padded, 64 is used as is, 65 and 200
    // are hashed first.
    for (size_t keyLength : {0u, 1u, 32u, 63u, 64u, 65u, 200u}) {
        const TBytes key = RandomBytes(rng, keyLength);
        const THmacSha256 mac(key);
        // 55 and 56, and 119 and 120, sit on each side of the length where SHA-256 padding needs
        // another block: 55 bytes plus 9 padding bytes fill 64 exactly, 56 spill over.
        for (size_t length : {0u, 1u, 31u, 32u, 55u, 56u, 64u, 119u, 120u, 300u}) {
            const TBytes data = RandomBytes(rng, length);
            EXPECT_EQ(mac.Compute(data), OpenSslHmac(EVP_sha256(), key, data)) << keyLength << "/" << length;
        }
        const TBytes data32 = RandomBytes(rng, 32);
        TBytes out(32);
        // Compute32 takes exactly 32 input bytes by pointer and writes the 32-byte MAC to out.
        mac.Compute32(data32.data(), out.data());
        EXPECT_EQ(out, OpenSslHmac(EVP_sha256(), key, data32)) << keyLength;
    }
}

// The lambda below gives each engine instance a readable name for test output.
INSTANTIATE_TEST_SUITE_P(Engines, HmacEngines, ::testing::Values(TSha256Engine::Portable, TSha256Engine::ShaNi),
                         [](const auto& info) {
                             return std::string(info.param == TSha256Engine::ShaNi ? "ShaNi" : "Portable");
                         });

TEST(Hmac, MessagesFollowEachOtherWithoutInitialize) {
    const TBytes key = Ascii("key");
    auto hmac = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateSHA2_256(), key);
    hmac->Initialize();
    const TBytes first = Ascii("first message");
    const TBytes second(150, 0x42);
    hmac->TransformBytes(first);
    // TransformFinal returns the MAC and readies the object for another message under the same
    // key, with no Initialize call.
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), key, first));
    hmac->TransformBytes(second);
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), key, second));
    // A final with nothing fed gives the MAC of the empty message.
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), key, {}));
}

TEST(Hmac, EmptyKeyEqualsSixtyFourZeroBytes) {
    const TBytes data = Ascii("message");
    auto empty = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateSHA2_256(), {});
    auto zeros = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateSHA2_256(), TBytes(64, 0));
    // Keys shorter than the 64-byte block are zero-padded, so an empty key and 64 zero bytes yield
    // the same MAC.
    EXPECT_EQ(empty->ComputeBytes(data)->GetBytes(), zeros->ComputeBytes(data)->GetBytes());
    EXPECT_EQ(THmacSha256(TBytes{}).Compute(data), empty->ComputeBytes(data)->GetBytes());
}

TEST(Hmac, KeyChangesTakeEffectAtTheNextInitialize) {
    const TBytes oldKey = Ascii("old"), newKey = Ascii("new"), data = Ascii("data");
    auto hmac = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateSHA2_256(), oldKey);
    hmac->Initialize();
    hmac->TransformBytes(data);
    // SetKey only stores the key; the running message keeps the pads it started with.
    hmac->SetKey(newKey);
    EXPECT_EQ(hmac->GetKey(), newKey);
    // The running message is still under the old key; the re-initialisation uses the new one.
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), oldKey, data));
    hmac->TransformBytes(data);
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), newKey, data));

    // Clear zeroes the key in place; the next Initialize uses the zero key.
    hmac->Clear();
    // Clear overwrites the key bytes with zeros but keeps the length of 3.
    EXPECT_EQ(hmac->GetKey(), TBytes(3, 0));
    // ComputeBytes initialises first, so the zeroed key applies at once.
    EXPECT_EQ(hmac->ComputeBytes(data)->GetBytes(), OpenSslHmac(EVP_sha256(), TBytes(3, 0), data));
}

// Key changes and wipes in the middle of a message, with clones that share the saved
// pad states of the original: each object finishes its running message under the key it
// started with and takes the changed key from its next message on.
TEST(Hmac, KeyChangesMidMessageWithClones) {
    // k1 is shorter than the 64-byte block and k2 longer, so the two keys take different key
    // paths.
    const TBytes k1(20, 0x0b), k2(70, 0x33);
    TBytes m(100);
    for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i);
    const TBytes head(m.begin(), m.begin() + 50), tail(m.begin() + 50, m.end());
    auto hmac = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateSHA2_256(), k1);
    hmac->Initialize();
    // Copied with nothing fed yet and k1 as the key.
    IHashPtr before = hmac->Clone();  // shares the k1 states
    hmac->TransformBytes(head);
    hmac->SetKey(k2);
    IHashPtr after = hmac->Clone();  // taken after the key change, message still under k1
    // before takes all of m, so all three objects end holding m under k1.
    before->TransformBytes(m);
    after->TransformBytes(tail);
    hmac->TransformBytes(tail);
    struct Case {
        const char* name;
        IHashPtr object;
        TBytes firstKey, nextKey;
    } cases[] = {
        {"original", hmac, k1, k2}, {"clone before SetKey", before, k1, k1}, {"clone after SetKey", after, k1, k2}};
    // Each first final is over m under k1; the next message uses the key each object held then: k2
    // for the original and the later clone, k1 for the earlier one.
    for (const auto& c : cases) {
        EXPECT_EQ(c.object->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), c.firstKey, m)) << c.name;
        c.object->TransformBytes(tail);
        EXPECT_EQ(c.object->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), c.nextKey, tail)) << c.name;
    }
    // Clear in the middle of a message: the message ends under k2, the next one uses 70 zeros.
    hmac->Initialize();
    hmac->TransformBytes(m);
    // Clear zeroes k2's 70 bytes while m is still running.
    hmac->Clear();
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), k2, m));
    // The wiped key keeps its 70-byte length, so the next message uses 70 zero bytes, still longer
    // than the block.
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), TBytes(70, 0), {}));
    // The clones are untouched by the original's wipe.
    EXPECT_EQ(after->ComputeBytes(m)->GetBytes(), OpenSslHmac(EVP_sha256(), k2, m));
    EXPECT_EQ(before->ComputeBytes(m)->GetBytes(), OpenSslHmac(EVP_sha256(), k1, m));
}

TEST(Hmac, FactoryNameCloneAndSharedHash) {
    auto sha = THashFactory::TCrypto::CreateSHA2_256();
    auto hmac = THashFactory::THMAC::CreateHMAC(sha, Ascii("k"));
    // The name wraps the hash's class name.
    EXPECT_EQ(hmac->GetName(), "THMAC(TSHA2_256)");
    EXPECT_EQ(hmac->GetHashSize(), 32);
    EXPECT_EQ(hmac->GetBlockSize(), 64);
    // An HMAC handed to the factory comes back unchanged; the key argument is ignored.
    auto same = THashFactory::THMAC::CreateHMAC(hmac, Ascii("ignored"));
    // The factory returns the very object it was given, so no new key is set.
    EXPECT_EQ(same.get(), hmac.get());
    EXPECT_EQ(same->GetKey(), Ascii("k"));

    // Clone in the middle of a message continues independently.
    const TBytes head = Ascii("head-"), tail = TBytes(100, 7);
    TBytes whole = head;
    whole.insert(whole.end(), tail.begin(), tail.end());
    hmac->Initialize();
    hmac->TransformBytes(head);
    // A mid-message copy; the original then takes x and the copy takes the 100-byte tail.
    IHashPtr copy = hmac->Clone();
    EXPECT_EQ(copy->GetName(), "THMAC(TSHA2_256)");
    hmac->TransformBytes(Ascii("x"));
    copy->TransformBytes(tail);
    EXPECT_EQ(copy->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), Ascii("k"), whole));
    TBytes other = head;
    other.push_back('x');
    EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), Ascii("k"), other));

    // Over a digest's own hash object (shared): the digest still works afterwards.
    IDigestPtr digest = TDigestUtilities::GetDigest("SHA-256");
    // The HMAC works on the digest's own hash object and changes its state, which is why the
    // digest is Reset before it is used again.
    auto overDigest = THashFactory::THMAC::CreateHMAC(digest->GetUnderlyingIHash(), Ascii("k"));
    EXPECT_EQ(overDigest->ComputeBytes(whole)->GetBytes(), OpenSslHmac(EVP_sha256(), Ascii("k"), whole));
    digest->Reset();
    digest->BlockUpdate(whole, 0, static_cast<int32_t>(whole.size()));
    EXPECT_EQ(digest->DoFinal(), OpenSslDigest(EVP_sha256(), whole));
}

// A hash that is not a block hash (it forwards to SHA-256 through the IHash surface), so
// the HMAC takes its general path: pads fed through TransformBytes on every Initialize.
class TForwardingSha256 : public THash {
public:
    // Every call goes to an inner SHA-256, so an HMAC over this class must equal HMAC-SHA-256.
    TForwardingSha256() : THash(32, 64), FInner(THashFactory::TCrypto::CreateSHA2_256()) {}
    std::string GetName() const override { return "TForwardingSha256"; }
    void Initialize() override { FInner->Initialize(); }
    void TransformBytes(const TBytes& data, int32_t index, int32_t length) override {
        FInner->TransformBytes(data, index, length);
    }
    using THash::TransformBytes;
    IHashResultPtr TransformFinal() override { return FInner->TransformFinal(); }
    // The copy gets its own clone of the inner hash, so it continues from the same running state
    // independently.
    IHashPtr Clone() const override {
        auto copy = std::make_shared<TForwardingSha256>();
        copy->FInner = FInner->Clone();
        return copy;
    }

private:
    // Each object owns its own inner hash; Clone replaces the default one with a copy.
    IHashPtr FInner;
};

TEST(Hmac, GeneralPathOverAnyHashMatchesOpenSsl) {
    std::mt19937 rng(41);
    // Key lengths of zero, below, equal to and above the 64-byte block.
    for (size_t keyLength : {0u, 16u, 64u, 131u}) {
        const TBytes key = RandomBytes(rng, keyLength);
        auto hmac = THashFactory::THMAC::CreateHMAC(std::make_shared<TForwardingSha256>(), key);
        EXPECT_EQ(hmac->GetName(), "THMAC(TForwardingSha256)");
        hmac->Initialize();
        // Three messages in a row, with each final re-arming the pads instead of an Initialize
        // call.
        for (int message = 0; message < 3; ++message) {
            // rng() % 300 gives 0 to 299 bytes, so an empty message can occur.
            const TBytes data = RandomBytes(rng, rng() % 300);
            hmac->TransformUntyped(data.data(), static_cast<int64_t>(data.size()));  // chunked copy path
            EXPECT_EQ(hmac->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), key, data)) << keyLength;
        }
        // Cloning after ab and feeding c to the copy must give the MAC of abc.
        hmac->TransformBytes(Ascii("ab"));
        IHashPtr copy = hmac->Clone();
        copy->TransformBytes(Ascii("c"));
        EXPECT_EQ(copy->TransformFinal()->GetBytes(), OpenSslHmac(EVP_sha256(), key, Ascii("abc")));
    }
}

TEST(Hmac, OverRipemd160MatchesOpenSsl) {
    std::mt19937 rng(3);
    // Starts with an empty key; each loop sets a new one, and ComputeBytes initialises, so each
    // key applies at once.
    auto hmac = THashFactory::THMAC::CreateHMAC(THashFactory::TCrypto::CreateRIPEMD160(), {});
    EXPECT_EQ(hmac->GetName(), "THMAC(TRIPEMD160)");
    // RIPEMD-160 also has a 64-byte block, so 64 is padded as is while 65 and 100 are hashed
    // first.
    for (size_t keyLength : {0u, 20u, 64u, 65u, 100u}) {
        const TBytes key = RandomBytes(rng, keyLength);
        hmac->SetKey(key);
        const TBytes data = RandomBytes(rng, rng() % 200);
        EXPECT_EQ(hmac->ComputeBytes(data)->GetBytes(), OpenSslHmac(EVP_ripemd160(), key, data)) << keyLength;
    }
}

}  // namespace
