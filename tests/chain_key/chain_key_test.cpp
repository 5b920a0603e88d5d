// Per-chain key derivation: byte orders of the tickers, case rules, errors.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <vector>

#include "chains/key/ChainKey.h"
#include "keygen/KeyGeneration.h"
#include "platform/Bytes.h"
#include "platform/Hex.h"

namespace {

// Bytes 0x01 to 0x20, so byte bn holds the value n and any reordering shows directly in the hashed
// input.
const std::string kMaster = "0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20";

// Inclusive at both ends: Range(22, 32) has 11 entries.
std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> pieces) {
    std::vector<int> r;
    for (const auto& p : pieces) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// The double SHA-256 (OpenSSL) of the master key's bytes b1..b32 taken in the given order.
std::string Expected(const std::string& masterHex, const std::vector<int>& order) {
    TBytes master = NewHexToBytes(masterHex);
    TBytes reordered;
    // Positions are 1-based; at() throws on a position outside 1 to 32.
    for (int i : order) reordered.push_back(master.at(i - 1));
    TBytes once(32), twice(32);
    SHA256(reordered.data(), reordered.size(), once.data());
    SHA256(once.data(), once.size(), twice.data());
    EXPECT_TRUE(InRangeSecp256k1(twice));  // the first attempt succeeds for these keys
    return BytesToHex(twice);
}

}  // namespace

// Each letter moves the byte at its alphabet position (A = 1) in the current order to the end. For
// BTC, B moves b2. T then takes the 20th of 1, 3, 4, …, which is b21. C takes the third of 1, 3,
// 4, …, which is b4.
TEST(GetModifyPrivateKey, ByteOrdersOfTheFourTickers) {
    // b1 .. b32 orders after the moves, one letter at a time on the changing text.
    std::vector<int> btc =
        Join({{1}, {3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, Range(22, 32), {2, 21, 4}});
    std::vector<int> eth = Join({Range(1, 4), {6, 7, 8}, Range(10, 20), Range(22, 32), {5, 21, 9}});
    std::vector<int> sol = Join({Range(1, 11), {13, 14, 16, 17, 18}, Range(20, 32), {19, 15, 12}});
    std::vector<int> bnb = Join({{1}, Range(4, 14), Range(16, 32), {2, 15, 3}});
    // Each order must hold exactly 32 positions.
    for (const auto* order : {&btc, &eth, &sol, &bnb}) ASSERT_EQ(order->size(), 32u);

    // Two masters, so the orders are checked on more than one set of byte values.
    const std::string masters[] = {kMaster, "C0FFEE00112233445566778899AABBCCDDEEFF0123456789ABCDEF0011223344"};
    for (const auto& master : masters) {
        struct Case {
            const char* ticker;
            const std::vector<int>& order;
        } cases[] = {{"BTC", btc}, {"ETH", eth}, {"SOL", sol}, {"BNB", bnb}};
        for (const auto& c : cases) {
            std::string key = GetModifyPrivateKey(master, c.ticker);
            EXPECT_EQ(key, Expected(master, c.order)) << c.ticker << " " << master;
        }
    }
}

TEST(GetModifyPrivateKey, CaseOfTickerAndMasterKeyDoesNotMatter) {
    const std::string lowerMaster = "c0ffee00112233445566778899aabbccddeeff0123456789abcdef0011223344";
    std::string upper = GetModifyPrivateKey("C0FFEE00112233445566778899AABBCCDDEEFF0123456789ABCDEF0011223344", "BTC");
    EXPECT_EQ(GetModifyPrivateKey(lowerMaster, "btc"), upper);
    EXPECT_EQ(GetModifyPrivateKey(lowerMaster, "bTc"), upper);
    // 'i' upper-cases to 'I' whatever the locale.
    EXPECT_EQ(GetModifyPrivateKey(kMaster, "xi"), GetModifyPrivateKey(kMaster, "XI"));
}

TEST(GetModifyPrivateKey, ResultShapeAndOrderOfLetters) {
    std::string btc = GetModifyPrivateKey(kMaster, "BTC");
    ASSERT_EQ(btc.size(), 64u);
    // The result is 64 upper-case hex digits.
    for (char c : btc) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << btc;
    EXPECT_NE(btc, std::string(64, '0'));
    // Letter order matters: CTB moves different bytes than BTC.
    EXPECT_NE(GetModifyPrivateKey(kMaster, "CTB"), btc);
    EXPECT_NE(GetModifyPrivateKey(kMaster, "ETH"), btc);
    // A single 'A' moves b1 to the end.
    EXPECT_EQ(GetModifyPrivateKey(kMaster, "A"), Expected(kMaster, Join({Range(2, 32), {1}})));
    // 'Z' moves b26 to the end.
    EXPECT_EQ(GetModifyPrivateKey(kMaster, "Z"), Expected(kMaster, Join({Range(1, 25), Range(27, 32), {26}})));
}

TEST(GetModifyPrivateKey, TickerIsCutTo32Characters) {
    const std::string letters32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";
    ASSERT_EQ(letters32.size(), 32u);
    std::string key = GetModifyPrivateKey(kMaster, letters32);
    EXPECT_EQ(GetModifyPrivateKey(kMaster, letters32 + "1 !"), key);  // past 32: never looked at
    EXPECT_EQ(GetModifyPrivateKey(kMaster, letters32 + "GHI"), key);
    // Dropping the 32nd letter changes the result, so all 32 letters count.
    EXPECT_NE(GetModifyPrivateKey(kMaster, letters32.substr(0, 31)), key);
}

TEST(GetModifyPrivateKey, Errors) {
    struct Case {
        std::string master, ticker, message;
    } cases[] = {
        {kMaster.substr(0, 63), "BTC", "The private key must be 64 characters long."},
        {kMaster + "0", "BTC", "The private key must be 64 characters long."},
        {"", "", "The private key must be 64 characters long."},
        {kMaster, "", "Key not specified"},
        {kMaster, "B1C", "The key must contain only letters from A to Z."},
        {kMaster, "B C", "The key must contain only letters from A to Z."},
        {kMaster, "BTC-", "The key must contain only letters from A to Z."},
        {kMaster, "\xC4\xB1", "The key must contain only letters from A to Z."},   // dotless i
        {kMaster, "\xC3\xA9T", "The key must contain only letters from A to Z."},  // e acute
    };
    // Length is checked first, so an empty master with an empty ticker reports length, not the
    // missing ticker. Non-ASCII bytes are refused even when they encode letters.
    for (const auto& c : cases) {
        try {
            GetModifyPrivateKey(c.master, c.ticker);
            ADD_FAILURE() << "no error for '" << c.ticker << "'";
        } catch (const EKeyDerivationError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.ticker;
        }
    }
    std::string notHex = kMaster;
    // A non-hex digit in a master of the right length passes the length check, then fails in hex
    // decoding with EHexArgumentError.
    notHex[10] = 'G';
    EXPECT_THROW(GetModifyPrivateKey(notHex, "BTC"), EHexArgumentError);
}
