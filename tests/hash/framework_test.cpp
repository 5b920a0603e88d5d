// The hash framework around the algorithms: exception families and messages, result
// views, string/untyped/stream/file feeding, the block buffer, the digest adapter and
// digests by name.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "HashTestUtil.h"
#include "crypto/hash/CryptoExceptions.h"
#include "crypto/hash/DigestUtilities.h"
#include "crypto/hash/HashExceptions.h"
#include "crypto/hash/HashFactory.h"
#include "crypto/hash/Sha256.h"
#include "tests/support/ReadWatch.h"
#include "tests/support/TempDir.h"

namespace {

const char kShaAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char kShaEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Runs f and returns the message of the exception of type E it raises ("" if none).
template <typename E>
std::string MessageOf(const std::function<void()>& f) {
    // Exceptions of other types are not caught here and escape to the test framework, which then
    // fails the test as an uncaught exception.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    // A call that returns normally yields this placeholder text, which differs from every expected
    // message below, so the comparing EXPECT_EQ fails and prints it.
    return "<no exception>";
}

// ---------------------------------------------------------------------------------------
// Exception families

TEST(Exceptions, EveryKindSharesOneRootAndKeepsItsMessage) {
    // One row per exception class: its name for failure output, a thrower that raises it with a
    // given message, and whether it must belong to the crypto family or the hash family.
    struct Kind {
        const char* name;
        std::function<void(const std::string&)> raise;
        bool crypto;
    };
// Stringizes the class name and wraps a throw of that class in a lambda, so the table lists each
// kind once.
#define ZD_KIND(T, crypto)                                   \
    Kind {                                                   \
#T, [](const std::string& m) { throw T(m); }, crypto \
    }
    // Every kind is caught below as EBaseException, so a class outside that root would escape the
    // catch and fail the test.
    const Kind kinds[] = {
        ZD_KIND(EArgumentCryptoException, true),
        ZD_KIND(EArgumentNilCryptoException, true),
        ZD_KIND(EArgumentOutOfRangeCryptoException, true),
        ZD_KIND(EArithmeticCryptoException, true),
        ZD_KIND(EDataLengthCryptoException, true),
        ZD_KIND(EOutputLengthCryptoException, true),
        ZD_KIND(EFormatCryptoException, true),
        ZD_KIND(EIndexOutOfRangeCryptoException, true),
        ZD_KIND(EStreamCryptoException, true),
        ZD_KIND(EInvalidKeyCryptoException, true),
        ZD_KIND(EInvalidOperationCryptoException, true),
        ZD_KIND(ENotImplementedCryptoException, true),
        ZD_KIND(EOSRandomCryptoException, true),
        ZD_KIND(ESecurityUtilityCryptoException, true),
        ZD_KIND(EInvalidCastCryptoException, true),
        ZD_KIND(EIOCryptoException, true),
        ZD_KIND(EEndOfStreamCryptoException, true),
        ZD_KIND(EInvalidOperationHashException, false),
        ZD_KIND(EIndexOutOfRangeHashException, false),
        ZD_KIND(EArgumentHashException, false),
        ZD_KIND(EArgumentInvalidHashException, false),
        ZD_KIND(EArgumentNilHashException, false),
        ZD_KIND(EArgumentOutOfRangeHashException, false),
        ZD_KIND(ENotImplementedHashException, false),
    };
#undef ZD_KIND
    // The quotes and final period show that messages pass through unchanged, with no escaping or
    // trimming.
    const std::string message = "Digest \"X\" not recognised.";
    for (const auto& kind : kinds) {
        try {
            kind.raise(message);
            // Reached only if raise returned instead of throwing.
            ADD_FAILURE() << kind.name << " did not throw";
        } catch (const EBaseException& e) {
            EXPECT_EQ(std::string(e.what()), message) << kind.name;
            // Each kind must be in exactly one family: crypto kinds derive from ECryptoException
            // and not from EHashException, and hash kinds the reverse.
            const bool isCrypto = dynamic_cast<const ECryptoException*>(&e) != nullptr;
            const bool isHash = dynamic_cast<const EHashException*>(&e) != nullptr;
            EXPECT_EQ(isCrypto, kind.crypto) << kind.name;
            EXPECT_EQ(isHash, !kind.crypto) << kind.name;
            // The root also derives from std::runtime_error, so code that catches standard
            // exceptions catches these too.
            EXPECT_NE(dynamic_cast<const std::runtime_error*>(&e), nullptr) << kind.name;
        }
    }
    // EEndOfStreamCryptoException must also be catchable as EIOCryptoException, a level between it
    // and the crypto root.
    EXPECT_THROW(throw EEndOfStreamCryptoException("x"), EIOCryptoException);
    // Built with no argument, EAssertionFailure carries a fixed message.
    EXPECT_EQ(std::string(EAssertionFailure().what()), "Assertion failure");
}

// A hash without its own Clone, to reach the framework's default.
class TNoCloneHash : public THash {
public:
    TNoCloneHash() : THash(1, 1) {}
    std::string GetName() const override { return "TNoCloneHash"; }
    // The tests only call Clone on this class, so these overrides just complete the abstract
    // interface.
    void Initialize() override {}
    // Overriding one TransformBytes overload hides the base class's other overloads; the using
    // declaration below brings them back.
    void TransformBytes(const TBytes&, int32_t, int32_t) override {}
    using THash::TransformBytes;
    IHashResultPtr TransformFinal() override { return std::make_shared<THashResult>(uint8_t{0}); }
};

// All calls on sha share one hash object that is initialised once, so the final check shows
// whether any failing call changed its running message.
TEST(Exceptions, FrameworkMessages) {
    auto sha = THashFactory::TCrypto::CreateSHA2_256();
    sha->Initialize();
    struct Case {
        std::string got;
        std::string expected;
    };
    // Holds three bytes, so asking the stream feeder for four runs past the end.
    std::istringstream shortStream("abc");
    // Cases in order: a zero buffer size, the default Clone naming the hash, GetUInt32 on a
    // 32-byte digest (32 against 4), nil encoding, nil stream, four bytes from a three-byte
    // stream, a missing file, an unknown digest whose name appears upper-cased, a short output
    // buffer, and TransformBytes ranges that pass the four-byte array's end (2 + 3 = 5, or index
    // 5) or start at -1.
    const Case cases[] = {
        {MessageOf<EArgumentHashException>([&] { sha->SetBufferSize(0); }), "BufferSize must be greater than zero"},
        {MessageOf<ENotImplementedHashException>([] { TNoCloneHash().Clone(); }),
         "Clone function not implemented for \"TNoCloneHash\" hash"},
        {MessageOf<EInvalidOperationHashException>([&] { sha->ComputeBytes({})->GetUInt32(); }),
         "The size of the byte array (32) and integer type (4) have to match."},
        {MessageOf<EArgumentNilHashException>([&] { sha->TransformString("x", nullptr); }), "AEncoding cannot be nil"},
        {MessageOf<EArgumentNilHashException>([&] { sha->TransformStream(nullptr, -1); }), "AStream cannot be nil"},
        {MessageOf<EIndexOutOfRangeHashException>([&] { sha->TransformStream(&shortStream, 4); }),
         "Cannot read beyond stream end"},
        {MessageOf<EArgumentHashException>([&] { sha->TransformFile("/nonexistent/zd-file.bin"); }),
         "File \"/nonexistent/zd-file.bin\" not found"},
        {MessageOf<ESecurityUtilityCryptoException>([] { TDigestUtilities::GetDigest("no-such-digest"); }),
         "Digest \"NO-SUCH-DIGEST\" not recognised."},
        {MessageOf<EDataLengthCryptoException>([] {
             TBytes out(40);
             // Offset 9 in a 40-byte array leaves 31 bytes, one fewer than the 32-byte SHA-256
             // digest, so DoFinal raises.
             TDigestUtilities::GetDigest("SHA256")->DoFinal(out, 9);
         }),
         "Output Buffer Too Short"},
        {MessageOf<EAssertionFailure>([&] { sha->TransformBytes(TBytes(4), 2, 3); }), "Assertion failure"},
        {MessageOf<EAssertionFailure>([&] { sha->TransformBytes(TBytes(4), -1, 1); }), "Assertion failure"},
        {MessageOf<EAssertionFailure>([&] { sha->TransformBytes(TBytes(4), 5); }), "Assertion failure"},
    };
    // The array initialiser has already run every call in order, so the messages are compared only
    // after all failures happened.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
    // The failed calls left the state alone: the hash still finishes the empty message.
    EXPECT_EQ(ToHex(sha->TransformFinal()->GetBytes()), kShaEmpty);
}

// ---------------------------------------------------------------------------------------
// Results

TEST(HashResult, IntegerViewsTextEqualityAndHashCode) {
    // A one-byte result reads back unchanged through GetUInt8.
    EXPECT_EQ(THashResult(uint8_t{0xAB}).GetUInt8(), 0xAB);
    EXPECT_EQ(THashResult(uint16_t{0x1234}).GetUInt16(), 0x1234);
    // Integers are stored big-endian: 0x1234 becomes the bytes 12 34, and the 64-bit value below
    // becomes 01 through 08.
    EXPECT_EQ(THashResult(uint16_t{0x1234}).GetBytes(), Hex("1234"));
    EXPECT_EQ(THashResult(uint32_t{0xDEADBEEF}).GetUInt32(), 0xDEADBEEFu);
    // GetInt32 reads the same four bytes as signed, so 0xDEADBEEF comes back negative.
    EXPECT_EQ(THashResult(uint32_t{0xDEADBEEF}).GetInt32(), static_cast<int32_t>(0xDEADBEEF));
    EXPECT_EQ(THashResult(uint64_t{0x0102030405060708}).GetBytes(), Hex("0102030405060708"));
    // The reverse direction: eight bytes read back as one big-endian 64-bit value.
    EXPECT_EQ(THashResult(Hex("0102030405060708")).GetUInt64(), 0x0102030405060708u);
    // Each integer view needs the byte count to equal the type's size exactly; two bytes fit
    // neither one nor eight, and the message names both sizes.
    EXPECT_EQ(MessageOf<EInvalidOperationHashException>([] { THashResult(Hex("0102")).GetUInt8(); }),
              "The size of the byte array (2) and integer type (1) have to match.");
    EXPECT_EQ(MessageOf<EInvalidOperationHashException>([] { THashResult(Hex("0102")).GetUInt64(); }),
              "The size of the byte array (2) and integer type (8) have to match.");

    THashResult r(Hex("0a1bff"));
    // ToString gives upper-case hex with no separator by default; true puts a dash between bytes.
    EXPECT_EQ(r.ToString(), "0A1BFF");
    EXPECT_EQ(r.ToString(true), "0A-1B-FF");
    // A single byte gets no dash, and its leading zero nibble is kept, so 0x0f prints as 0F.
    EXPECT_EQ(THashResult(uint8_t{0x0f}).ToString(true), "0F");

    // Equals compares the bytes of another result; a different last byte, a shorter prefix and a
    // null pointer all compare unequal.
    EXPECT_TRUE(r.Equals(std::make_shared<THashResult>(Hex("0a1bff"))));
    EXPECT_FALSE(r.Equals(std::make_shared<THashResult>(Hex("0a1bfe"))));
    EXPECT_FALSE(r.Equals(std::make_shared<THashResult>(Hex("0a1b"))));  // a prefix
    EXPECT_FALSE(r.Equals(nullptr));

    // Expected values computed independently: Base64, upper-cased, rotate-left-5 xor.
    EXPECT_EQ(THashResult(Hex(kShaAbc)).GetHashCode(), -1984709872);
    // Pins the code for a four-byte result next to the 32-byte one, so any change to the
    // computation shows at both lengths.
    EXPECT_EQ(THashResult(Hex("01020304")).GetHashCode(), -698351231);
}

// ---------------------------------------------------------------------------------------
// Feeding forms

TEST(HashFeeding, StringEncodings) {
    // One object serves every Compute call below; each expected digest assumes a Compute starts
    // from a fresh state.
    auto sha = THashFactory::TCrypto::CreateSHA2_256();
    // UTF-8 encoding passes these ASCII letters unchanged, so this is the SHA-256 of the three
    // bytes a, b, c.
    EXPECT_EQ(ToHex(sha->ComputeString("abc", TEncoding::UTF8())->GetBytes()), kShaAbc);
    // "aé€😀" as UTF-16LE code units (with a surrogate pair).
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // Unicode() yields UTF-16 little-endian: a gives 61 00, é gives e9 00, € gives ac 20, and the
    // character above U+FFFF gives the pair 3d d8 00 de.
    EXPECT_EQ(TEncoding::Unicode()->GetBytes(text), Hex("6100e900ac203dd800de"));
    // ComputeString must hash exactly the encoded bytes, checked against OpenSSL's SHA-256 of
    // those ten bytes.
    EXPECT_EQ(sha->ComputeString(text, TEncoding::Unicode())->GetBytes(),
              OpenSslDigest(EVP_sha256(), Hex("6100e900ac203dd800de")));
    // A lone lead byte of a two-byte UTF-8 sequence is rejected rather than replaced.
    EXPECT_THROW(TEncoding::Unicode()->GetBytes("\xC3"), EArgumentHashException);
}

TEST(HashFeeding, UntypedStreamAndFileEqualOneShot) {
    // A fixed seed keeps the 5000 bytes the same on every run, so a failure reproduces.
    std::mt19937 rng(11);
    const TBytes data = RandomBytes(rng, 5000);
    const TBytes expected = OpenSslDigest(EVP_sha256(), data);
    const std::string text(data.begin(), data.end());
    auto sha = THashFactory::TCrypto::CreateSHA2_256();

    // Small chunk sizes make the chunk loops run many times.
    for (int32_t bufferSize : {1, 7, 64, 1000, 65536}) {
        // Sizes 1, 7, 64 and 1000 cut 5000 bytes into several chunks, those not dividing 5000
        // ending in a partial chunk; 65536 takes everything at once.
        sha->SetBufferSize(bufferSize);
        EXPECT_EQ(sha->ComputeUntyped(data.data(), static_cast<int64_t>(data.size()))->GetBytes(), expected);
        std::istringstream whole(text);
        // Length -1 reads to the end of the stream.
        EXPECT_EQ(sha->ComputeStream(&whole, -1)->GetBytes(), expected) << bufferSize;
        std::istringstream exact(text);
        // An explicit length equal to the stream size must match reading to the end.
        EXPECT_EQ(sha->ComputeStream(&exact, 5000)->GetBytes(), expected) << bufferSize;
        // From the current position, an explicit length short of the end.
        std::istringstream middle(text);
        // Reading starts at the stream's current position, so after a seek to 100 a length of 300
        // covers bytes 100 to 399.
        middle.seekg(100);
        EXPECT_EQ(sha->ComputeStream(&middle, 300)->GetBytes(),
                  OpenSslDigest(EVP_sha256(), TBytes(data.begin() + 100, data.begin() + 400)))
            << bufferSize;
    }
    // Nothing is read at the end of a stream; a null pointer feeds nothing.
    std::istringstream atEnd(text);
    atEnd.seekg(0, std::ios::end);
    // With no length given at end-of-stream nothing is read, giving the empty-message digest.
    EXPECT_EQ(ToHex(sha->ComputeStream(&atEnd)->GetBytes()), kShaEmpty);
    // A null pointer with a nonzero length counts as no data rather than an error.
    EXPECT_EQ(ToHex(sha->ComputeUntyped(nullptr, 10)->GetBytes()), kShaEmpty);

    TempDir dir;
    const std::string path = (dir.path() / "data.bin").string();
    {
        // Binary mode keeps the bytes unchanged; the inner scope closes the file before it is
        // hashed.
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // 999 does not divide 5000, so file reading also ends on a partial chunk.
    sha->SetBufferSize(999);
    EXPECT_EQ(sha->ComputeFile(path)->GetBytes(), expected);
    // A start offset alone hashes from there to the end, bytes 4000 to 4999.
    EXPECT_EQ(sha->ComputeFile(path, 4000)->GetBytes(),
              OpenSslDigest(EVP_sha256(), TBytes(data.begin() + 4000, data.end())));
    // Start 10 with length 20 hashes bytes 10 to 29.
    EXPECT_EQ(sha->ComputeFile(path, 10, 20)->GetBytes(),
              OpenSslDigest(EVP_sha256(), TBytes(data.begin() + 10, data.begin() + 30)));
    // 4990 plus 20 passes the 5000-byte end, so the call raises instead of hashing the 10 bytes
    // left.
    EXPECT_THROW(sha->ComputeFile(path, 4990, 20), EIndexOutOfRangeHashException);
    // A negative start and a zero length are assertion failures, a different family from the range
    // error above.
    EXPECT_THROW(sha->ComputeFile(path, -1), EAssertionFailure);
    EXPECT_THROW(sha->ComputeFile(path, 0, 0), EAssertionFailure);
}

// Only a regular file is hashed: a FIFO (whose plain open waits for a writer), a folder or
// a device counts as not found, at once.
TEST(HashFeeding, FilesThatAreNotRegularAreNotFound) {
    auto sha = THashFactory::TCrypto::CreateSHA2_256();
    TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    {
        TReadWatch watch{std::filesystem::path(fifo)};
        // A FIFO gets the same message as a missing path.
        EXPECT_EQ(MessageOf<EArgumentHashException>([&] { sha->ComputeFile(fifo); }),
                  "File \"" + fifo + "\" not found");
        EXPECT_FALSE(watch.Hung()) << "the read waited for the FIFO's writer";
    }
    // The temporary folder itself and /dev/zero, a device whose reads never reach end-of-file,
    // must both be refused.
    for (const std::string& path : {dir.path().string(), std::string("/dev/zero")}) {
        // Here the watch takes no path, and its Hung result is not checked.
        TReadWatch watch;
        EXPECT_EQ(MessageOf<EArgumentHashException>([&] { sha->ComputeFile(path); }),
                  "File \"" + path + "\" not found");
    }
}

// ---------------------------------------------------------------------------------------
// Block buffer

TEST(HashBuffer, FeedFillAndText) {
    // Block length 4; the text form reports length, fill position and emptiness.
    THashBuffer buffer(4);
    EXPECT_EQ(buffer.ToString(), "HashBuffer, Length: 4, Position: 0, IsEmpty: True");
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    // A count of 0 stores nothing, and false means the block is not yet full.
    EXPECT_FALSE(buffer.Feed(data, 6, 0));  // nothing given
    // Three bytes fill positions 0 to 2, leaving one slot, so Feed returns false and the position
    // becomes 3.
    EXPECT_FALSE(buffer.Feed(data, 6, 3));
    EXPECT_EQ(buffer.ToString(), "HashBuffer, Length: 4, Position: 3, IsEmpty: False");
    // This Feed overload updates its counters in place; processed starts at 10 to show it is added
    // to, not set.
    uint64_t processed = 10;
    int32_t length = 3, start = 3;
    // Only data[3] fits: processed goes from 10 to 11, the remaining length from 3 to 2, the start
    // index from 3 to 4, and true reports a full block.
    EXPECT_TRUE(buffer.Feed(data, 6, processed, length, start));  // one byte fits
    EXPECT_EQ(processed, 11u);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(start, 4);
    // Reading the full block leaves the buffer empty again.
    EXPECT_EQ(buffer.GetBytes(), (TBytes{1, 2, 3, 4}));
    EXPECT_TRUE(buffer.IsEmpty());
    // Reading a block that is not full fails an assertion.
    EXPECT_THROW(buffer.GetBytes(), EAssertionFailure);  // not full
    // Bytes 5 and 6 go into positions 0 and 1.
    buffer.Feed(data + 4, 2, 2);
    // The padded read fills the unused tail with zeros instead of asserting, giving 5 6 0 0.
    EXPECT_EQ(buffer.GetBytesZeroPadded(), (TBytes{5, 6, 0, 0}));
    // A block length of zero is refused at construction.
    EXPECT_THROW(THashBuffer(0), EAssertionFailure);
}

// ---------------------------------------------------------------------------------------
// Digest adapter and digest by name

TEST(Digest, NamesSelectTheRightHash) {
    // Per name: the algorithm name, digest size, block length in bytes, and an OpenSSL reference,
    // null where the expected digest is given as a fixed value.
    struct Case {
        const char* name;
        const char* algorithm;
        int32_t size;
        int32_t byteLength;
        const EVP_MD* (*reference)();
    };
    // Lookup ignores case and accepts dashed spellings and a dotted identifier; SHA-256 and
    // RIPEMD-160 report 64-byte blocks, Keccak-256 a 136-byte block.
    const Case cases[] = {
        {"SHA256", "SHA2_256", 32, 64, &EVP_sha256},
        {"SHA-256", "SHA2_256", 32, 64, &EVP_sha256},
        {"sha-256", "SHA2_256", 32, 64, &EVP_sha256},
        {"Sha256", "SHA2_256", 32, 64, &EVP_sha256},
        {"2.16.840.1.101.3.4.2.1", "SHA2_256", 32, 64, &EVP_sha256},
        {"RIPEMD160", "RIPEMD160", 20, 64, &EVP_ripemd160},
        {"ripemd-160", "RIPEMD160", 20, 64, &EVP_ripemd160},
        {"KECCAK256", "Keccak_256", 32, 136, nullptr},
        {"keccak-256", "Keccak_256", 32, 136, nullptr},
    };
    const TBytes abc = Ascii("abc");
    for (const auto& c : cases) {
        IDigestPtr digest = TDigestUtilities::GetDigest(c.name);
        EXPECT_EQ(digest->GetAlgorithmName(), c.algorithm) << c.name;
        EXPECT_EQ(digest->GetDigestSize(), c.size) << c.name;
        EXPECT_EQ(digest->GetByteLength(), c.byteLength) << c.name;
        digest->BlockUpdate(abc, 0, 3);
        // DoFinal with no arguments returns the digest as a new array.
        const TBytes out = digest->DoFinal();
        // Keccak rows compare with the fixed Keccak-256 digest of abc, the same value the Keccak
        // tests check.
        if (c.reference) EXPECT_EQ(out, OpenSslDigest(c.reference(), abc)) << c.name;
        else EXPECT_EQ(ToHex(out), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45") << c.name;
    }
    // Known names of digests this system does not build fail like unknown ones.
    for (const char* name : {"SHA1", "MD5", "SHA3-256", "NONE", ""}) {
        // An empty name fails with the same exception.
        EXPECT_THROW(TDigestUtilities::GetDigest(name), ESecurityUtilityCryptoException) << name;
    }
    // The message shows the name after normalisation, upper-cased and with a dash inserted:
    // sha512/256 appears as SHA-512/256.
    EXPECT_EQ(MessageOf<ESecurityUtilityCryptoException>([] { TDigestUtilities::GetDigest("sha512/256"); }),
              "Digest \"SHA-512/256\" not recognised.");
    // GetObjectIdentifier maps a name to its dotted identifier text.
    EXPECT_EQ(TDigestUtilities::GetObjectIdentifier("RIPEMD160"), "1.3.36.3.2.1");
}

TEST(Digest, FinalResetCloneAndShortOutput) {
    IDigestPtr digest = TDigestUtilities::GetDigest("SHA-256");
    const TBytes abc = Ascii("abc");

    // Byte-wise Update equals BlockUpdate; DoFinal writes at the offset and resets.
    for (uint8_t b : abc) digest->Update(b);
    // The 0xEE fill shows which bytes DoFinal writes.
    TBytes out(40, 0xEE);
    // Writes 32 bytes at offsets 8 to 39 and returns that count; byte 7 keeps its fill, so nothing
    // lands before the offset.
    EXPECT_EQ(digest->DoFinal(out, 8), 32);
    EXPECT_EQ(ToHex(TBytes(out.begin() + 8, out.end())), kShaAbc);
    EXPECT_EQ(out[7], 0xEE);
    // The last DoFinal reset the digest, so finishing again with no input gives the empty-message
    // digest.
    EXPECT_EQ(ToHex(digest->DoFinal()), kShaEmpty);

    // Too little room: raises and keeps the fed data; a later DoFinal has the whole message.
    digest->BlockUpdate(abc, 0, 2);
    // 31 bytes is one short of the 32-byte digest.
    TBytes small(31);
    // The room check comes before finishing, so the two bytes fed stay in the running message.
    EXPECT_THROW(digest->DoFinal(small, 0), EDataLengthCryptoException);
    // The third byte completes abc, showing that the failed DoFinal neither finished nor reset.
    digest->BlockUpdate(abc, 2, 1);
    EXPECT_EQ(ToHex(digest->DoFinal()), kShaAbc);

    // Reset discards; Clone continues from the copied state.
    digest->BlockUpdate(Ascii("junk"), 0, 4);
    // Reset drops the junk bytes; only a is then fed before cloning.
    digest->Reset();
    digest->BlockUpdate(abc, 0, 1);
    // The copy starts from the state holding a; the two objects then take different tails.
    IDigestPtr copy = digest->Clone();
    EXPECT_EQ(copy->GetAlgorithmName(), "SHA2_256");
    copy->BlockUpdate(abc, 1, 2);
    EXPECT_EQ(ToHex(copy->DoFinal()), kShaAbc);
    // The original gets only b, so it finishes ab, untouched by the copy's input.
    digest->BlockUpdate(abc, 1, 1);
    EXPECT_EQ(digest->DoFinal(), OpenSslDigest(EVP_sha256(), Ascii("ab")));

    // The digest shares its hash object.
    IHashPtr hash = THashFactory::TCrypto::CreateSHA2_256();
    IDigestPtr wrapped = TDigest::Create(hash, true);
    // Both pointers name one object, so feeding the hash directly also changes what the digest
    // holds.
    EXPECT_EQ(wrapped->GetUnderlyingIHash().get(), hash.get());
}

}  // namespace
