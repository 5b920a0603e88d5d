// JSON answers: parsing without exceptions and dotted-path lookups with typed reads.
#include <gtest/gtest.h>

#include "platform/Json.h"

namespace {

TEST(Json, ParseRefusesTextThatIsNotOneValue) {
    for (const char* text : {"", "{", "not json", "{\"a\":1} trailing", "<html></html>"})
        EXPECT_FALSE(zd::JsonParse(text).has_value()) << text;
    EXPECT_TRUE(zd::JsonParse("{\"a\":1}").has_value());
    EXPECT_TRUE(zd::JsonParse("\"0x1\"").has_value());
}

TEST(Json, DottedPathsReachNestedMembersAndArrayElements) {
    auto root = *zd::JsonParse(R"({"result":{"status":"0x1","value":{"blockhash":"Abc"}},
                                   "txrefs":[{"tx_hash":"h0"},{"tx_hash":"h1"}],"n":7,"ok":true})");
    EXPECT_EQ(zd::JsonGet(root, "result.status", "-1"), "0x1");
    EXPECT_EQ(zd::JsonGet(root, "result.value.blockhash", ""), "Abc");
    EXPECT_EQ(zd::JsonGet(root, "txrefs.1.tx_hash", ""), "h1");
    EXPECT_EQ(zd::JsonGet<long long>(root, "n", -1), 7);
    EXPECT_EQ(zd::JsonGet<bool>(root, "ok", false), true);
    // Absent steps and steps of the wrong kind give the default.
    EXPECT_EQ(zd::JsonGet(root, "result.missing", "-1"), "-1");
    EXPECT_EQ(zd::JsonGet(root, "txrefs.2.tx_hash", "none"), "none");
    EXPECT_EQ(zd::JsonGet(root, "n.deeper", "none"), "none");
    EXPECT_EQ(zd::JsonGet(root, "n", "text"), "text");                 // a number is not a string
    EXPECT_EQ(zd::JsonGet<long long>(root, "result.status", -1), -1);  // nor a string a number
    EXPECT_EQ(zd::JsonFind(root, "txrefs.x"), nullptr);
}

}  // namespace
