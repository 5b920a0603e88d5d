/*
 * Checks that PercentEncode keeps letters, digits and -._~ and writes every other byte, including
 * % and NUL, as uppercase %XX.
 */
#include <gtest/gtest.h>

#include "platform/Url.h"

TEST(PercentEncodeTest, KeepsUnreservedAndEncodesEverythingElse) {
    EXPECT_EQ(zd::PercentEncode(""), "");
    EXPECT_EQ(zd::PercentEncode("0xAbC-._~09"), "0xAbC-._~09");
    EXPECT_EQ(zd::PercentEncode("a&module=x#f g/h?"), "a%26module%3Dx%23f%20g%2Fh%3F");
    EXPECT_EQ(zd::PercentEncode("%+"), "%25%2B");
    EXPECT_EQ(zd::PercentEncode(std::string("\xC3\x84\x00\xFF", 4)), "%C3%84%00%FF");
}
