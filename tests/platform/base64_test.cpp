// Base64: the RFC 4648 vectors, lines of 76 joined by CR LF, and text that is not Base64.
#include <gtest/gtest.h>

#include <string>

#include "platform/Base64.h"

namespace {

// Each RFC vector is encoded twice, once with line wrapping at kBase64LineLength and once without.
// No vector is longer than a line, so both encodings must give the same text, and each must decode
// back to the plain text.
TEST(Base64, MatchesRfc4648) {
    struct {
        const char* plain;
        const char* encoded;
    } vectors[] = {{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        std::string plain = v.plain;
        EXPECT_EQ(zd::Base64Encode(TBytes(plain.begin(), plain.end()), zd::kBase64LineLength), v.encoded);
        EXPECT_EQ(zd::Base64Encode(TBytes(plain.begin(), plain.end())), v.encoded);
        std::optional<TBytes> back = zd::Base64Decode(v.encoded);
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), plain);
    }
}

// 57 bytes make 19 groups of 3, which is 76 characters, exactly one line. So 114 bytes fill two
// lines with one CR LF between them: 76 * 2 + 2 = 154. With 115 bytes, a CR LF and one padded
// group of 4 follow, giving 160.
TEST(Base64, LinesOf76JoinedByCrLfOrOneLine) {
    // Lines of 76 joined by CR LF, none after the last; breaks are skipped on reading.
    TBytes data(57 * 2, 0xAB);
    std::string wrapped = zd::Base64Encode(data, zd::kBase64LineLength);
    EXPECT_EQ(wrapped.size(), 76u * 2 + 2);
    EXPECT_EQ(wrapped.substr(76, 2), "\r\n");
    EXPECT_EQ(zd::Base64Decode(wrapped), data);
    // One byte more starts a third, short line.
    data.push_back(0x01);
    wrapped = zd::Base64Encode(data, zd::kBase64LineLength);
    EXPECT_EQ(wrapped.size(), 76u * 2 + 2 + 2 + 4);
    EXPECT_EQ(wrapped.substr(76 * 2 + 2, 2), "\r\n");
    EXPECT_EQ(zd::Base64Decode(wrapped), data);
    // Line length 0: one line.
    std::string flat = zd::Base64Encode(data);
    EXPECT_EQ(flat.find('\r'), std::string::npos);
    // 115 bytes are 38 full groups plus one padded group, so the single line holds 39 * 4 = 156
    // characters.
    EXPECT_EQ(flat.size(), 156u);
}

// Padding is taken only at the end of the text. An "=" inside a group, or a group after a padded
// one, is BadCharacter. In "Zm 9v" the space is not dropped the way a line break is, so five
// characters remain and the error is BadLength.
TEST(Base64, TextThatIsNotBase64GivesNothingAndItsReason) {
    struct {
        const char* text;
        zd::TBase64Error reason;
    } cases[] = {{"Zm9", zd::TBase64Error::BadLength},
                 {"Zm9$", zd::TBase64Error::BadCharacter},
                 {"Zm=v", zd::TBase64Error::BadCharacter},
                 {"Zg==Zm9v", zd::TBase64Error::BadCharacter},
                 {"Zm 9v", zd::TBase64Error::BadLength}};
    for (const auto& c : cases) {
        zd::TBase64Error reason = zd::TBase64Error::None;
        EXPECT_FALSE(zd::Base64Decode(c.text, &reason)) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        // The reason pointer is optional, and leaving it out must not change the empty result.
        EXPECT_FALSE(zd::Base64Decode(c.text)) << c.text;
    }
}

}  // namespace
