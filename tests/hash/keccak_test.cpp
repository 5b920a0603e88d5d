// Keccak-256 with the 0x01 padding of the original submission: published values, the
// difference from SHA3-256, padding edges and vectors of an independent implementation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "HashTestUtil.h"
#include "crypto/hash/HashFactory.h"
#include "crypto/hash/Keccak.h"
#include "tests/support/VectorFile.h"

namespace {

TBytes PatternMessage(size_t n) {
    TBytes m(n);
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>((i * 31 + n * 7) & 0xFF);
    return m;
}

TEST(Keccak256, PublishedValuesAndNotSha3) {
    auto hash = THashFactory::TCrypto::CreateKeccak_256();
    EXPECT_EQ(hash->GetName(), "TKeccak_256");
    EXPECT_EQ(hash->GetHashSize(), 32);
    EXPECT_EQ(hash->GetBlockSize(), 136);
    const TBytes empty = hash->ComputeBytes({})->GetBytes();
    const TBytes abc = hash->ComputeBytes(Ascii("abc"))->GetBytes();
    EXPECT_EQ(ToHex(empty), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
    EXPECT_EQ(ToHex(abc), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
    // FIPS 202 SHA3-256 pads with 0x06 and gives other digests.
    EXPECT_NE(empty, OpenSslDigest(EVP_sha3_256(), {}));
    EXPECT_NE(abc, OpenSslDigest(EVP_sha3_256(), Ascii("abc")));
    // Same bytes twice through ComputeBytes on one object: same digest.
    EXPECT_EQ(hash->ComputeBytes(Ascii("abc"))->GetBytes(), abc);
}

TEST(Keccak256, MatchesIndependentVectorsOneShotAndInPieces) {
    const std::vector<TVectorLine> vectors = ReadVectorFile("keccak256_vectors.txt");
    auto hash = THashFactory::TCrypto::CreateKeccak_256();
    std::mt19937 rng(5);
    int count = 0;
    for (const TVectorLine& vector : vectors) {
        ASSERT_EQ(vector.fields.size(), 2u) << "line " << vector.number;
        const size_t n = std::stoul(vector.fields[0]);
        const std::string& digest = vector.fields[1];
        const TBytes message = PatternMessage(n);
        EXPECT_EQ(ToHex(hash->ComputeBytes(message)->GetBytes()), digest) << "length " << n;
        // Random split points, zero-length pieces included.
        hash->Initialize();
        size_t pos = 0;
        while (pos < n) {
            size_t piece = std::min<size_t>(n - pos, rng() % 3 == 0 ? 0 : rng() % 300);
            hash->TransformBytes(message, static_cast<int32_t>(pos), static_cast<int32_t>(piece));
            pos += piece;
        }
        EXPECT_EQ(ToHex(hash->TransformFinal()->GetBytes()), digest) << "pieces, length " << n;
        ++count;
    }
    EXPECT_GT(count, 300);  // the file covers every length up to two blocks and more
}

TEST(Keccak256, CloneAndReinitialisation) {
    auto hash = THashFactory::TCrypto::CreateKeccak_256();
    const TBytes message = PatternMessage(300);
    const TBytes expected = hash->ComputeBytes(message)->GetBytes();
    hash->Initialize();
    hash->TransformBytes(message, 0, 140);
    IHashPtr copy = hash->Clone();
    copy->TransformBytes(message, 140, 160);
    EXPECT_EQ(copy->TransformFinal()->GetBytes(), expected);
    hash->TransformBytes(message, 140, 160);
    EXPECT_EQ(hash->TransformFinal()->GetBytes(), expected);
    // After the final the object is ready again.
    hash->TransformBytes(message);
    EXPECT_EQ(hash->TransformFinal()->GetBytes(), expected);
}

}  // namespace
