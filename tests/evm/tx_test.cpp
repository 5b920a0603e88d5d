// Signed transactions: the EIP-155 example byte for byte, and legacy and type-2
// transactions against an independent encoder and signer (python3-rlp, pycryptodome's
// Keccak-256, python3-ecdsa with RFC 6979 and low S; data/evm_reference.py), which also
// recovers the signer's public key from every signed transaction.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "chains/evm/evm.tx.h"
#include "chains/evm/evm.utils.h"

using namespace evm;

namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F, which would
    // otherwise be negative chars.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Key46() {
    std::string s;
    // 32 repetitions of the two digits give 64 hex digits, one 32-byte key of 0x46 bytes.
    for (int i = 0; i < 32; ++i) s += "46";
    return s;
}

TBigAmount D(const std::string& decimal) { return TBigAmount::Parse(decimal); }

std::vector<std::string> RunReference(int seed, int count) {
    // The seed and count go to the script as two arguments, so the same seed always asks for the
    // same transactions.
    const std::string command = "/usr/bin/python3 " + std::string(ZD_TEST_DATA_DIR) + "/evm_reference.py " +
                                std::to_string(seed) + " " + std::to_string(count);
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // If the process cannot start, the empty result makes the caller's size check fail with its
    // hint about the Python modules.
    if (!pipe) return lines;
    std::string current;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) current.append(buf, n);
    // pclose gives the exit status; a non-zero status from a missing module or a script error
    // fails the test, with the command in the message.
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    std::istringstream in(current);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(SignTransaction, Eip155Example) {
    // Chain id 1 makes the legacy v equal to 1 * 2 + 35 = 37, the 0x25 that follows the 0x80 of
    // the empty data in the expected text.
    IResultPtr<std::string> r =
        signTransactionLegacy(1, D("9"), TPrivateKey(Key46()), "0x3535353535353535353535353535353535353535",
                              D("1000000000000000000"), "", D("20000000000"), D("21000"));
    ASSERT_TRUE(r->isOk());
    EXPECT_EQ(Lower(r->Value()),
              "0xf86c098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a7640000"
              "8025a028ef61340bd939bc2195fe537567866003e1a15d3c71ff63e1590620aa636276a067cbe9d8997f761a"
              "ecb703304b3800ccf555c9f3dc64214b297fb1966a3b6d83");
    // Upper-case digits after "0x"; the same fields always give the same text.
    EXPECT_EQ(r->Value().substr(0, 10), "0xF86C0985");
    // Signing the same fields a second time must give the identical text, so the signature holds
    // no random part.
    EXPECT_EQ(signTransactionLegacy(1, D("9"), TPrivateKey(Key46()), "0x3535353535353535353535353535353535353535",
                                    D("1000000000000000000"), "", D("20000000000"), D("21000"))
                  ->Value(),
              r->Value());
}

TEST(SignTransaction, MatchesIndependentEncoderAndSigner) {
    const std::vector<std::string> lines = RunReference(15, 40);
    // The script prints one line per transaction, and this test needs exactly 80 of them.
    ASSERT_EQ(lines.size(), 80u) << "the reference needs /usr/bin/python3 with rlp, ecdsa and Cryptodome";
    int legacyV[2] = {0, 0}, type2Rec[2] = {0, 0};
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string kind, chain, nonce, fee1, fee2, gas, to, value, data, key, expected, recovered;
        in >> kind >> chain >> nonce >> fee1 >> fee2 >> gas >> to >> value >> data >> key >> expected >> recovered;
        // The reference reports "ok" once it has recovered the signer's public key from its own
        // signed text.
        ASSERT_EQ(recovered, "ok") << line;
        // The script writes "-" for empty data because the >> reads cannot yield an empty token.
        if (data == "-") data.clear();
        const uint64_t chainId = std::stoull(chain);
        // Legacy transactions take fee1 as their single gas price; type-2 transactions take fee1
        // and fee2 as their two fees.
        IResultPtr<std::string> r = kind == "legacy" ? signTransactionLegacy(chainId, D(nonce), TPrivateKey(key), to,
                                                                             D(value), data, D(fee1), D(gas))
                                                     : signTransactionType2(chainId, D(nonce), TPrivateKey(key), to,
                                                                            D(value), data, D(fee1), D(fee2), D(gas));
        ASSERT_TRUE(r->isOk()) << line;
        EXPECT_EQ(Lower(r->Value()), expected) << line;
        // Both recovery ids occur: type 2 writes 0 as 0x80 and 1 as 0x01, right before r (0xA0...).
        if (kind == "type2") {
            // A type-2 text ends with v, then r and s each as 0xA0 plus 32 bytes (66 hex digits
            // each), so 134 digits from the end start at v. When r or s is shorter, the offset
            // shifts and the line counts for neither id.
            const std::string tail = Lower(r->Value()).substr(r->Value().size() - 134, 4);
            if (tail == "80a0") ++type2Rec[0];
            if (tail == "01a0") ++type2Rec[1];
        } else if (chainId == 56) {
            // v = 147 or 148, written 0x81 0x93 / 0x81 0x94.
            const std::string lower = Lower(r->Value());
            // Chain 56 gives v = 56 * 2 + 35 = 147 or 148; values above 0x7F need the 0x81 length
            // byte, and the following a0 ties the match to r.
            if (lower.find("8193a0") != std::string::npos) ++legacyV[0];
            if (lower.find("8194a0") != std::string::npos) ++legacyV[1];
        }
    }
    // Lines whose r or s is shorter than 32 bytes fall outside both counts, so the total only
    // needs to pass 20.
    EXPECT_GT(type2Rec[0] + type2Rec[1], 20);  // r of 32 bytes in most cases
    EXPECT_GT(type2Rec[0], 0);
    EXPECT_GT(type2Rec[1], 0);
    EXPECT_GT(legacyV[0] + legacyV[1], 0);
}

TEST(SignTransaction, Type2Layout) {
    IResultPtr<std::string> r =
        signTransactionType2(1, TBigAmount(), TPrivateKey(Key46()), "0x3535353535353535353535353535353535353535",
                             TBigAmount(), "", TBigAmount::FromInt(1), D("30000000000"), D("21000"));
    ASSERT_TRUE(r->isOk());
    // 0x02, list header, chain id 1, nonce 0 (0x80), priority fee 1, max fee, gas 21000,
    // the receiver, value 0 (0x80), empty data (0x80), empty access list (0xC0).
    EXPECT_EQ(r->Value().substr(0, 6), "0x02F8");
    // 30000000000 needs five bytes, hence its 0x85 header; the nonce and value of zero are each
    // the empty string 0x80.
    EXPECT_NE(r->Value().find("0180018506FC23AC00825208943535353535353535353535353535353535353535"
                              "8080C0"),
              std::string::npos)
        << r->Value();
}

TEST(SignTransaction, RefusesAReceiverThatIsNotAnAddress) {
    const TPrivateKey key(Key46());
    // The cases are an empty text, a bare prefix, 39 digits, an upper-case X prefix, a non-hex
    // digit and digits with no prefix.
    for (const char* to :
         {"", "0x", "0x353535353535353535353535353535353535353", "0X3535353535353535353535353535353535353535",
          "0x353535353535353535353535353535353535353Z", "3535353535353535353535353535353535353535"}) {
        for (IResultPtr<std::string> r :
             {signTransactionLegacy(56, D("1"), key, to, D("1"), "", D("1"), D("21000")),
              signTransactionType2(1, D("1"), key, to, D("1"), "", D("1"), D("1"), D("21000"))}) {
            EXPECT_TRUE(r->isErr()) << to;
            EXPECT_EQ(r->Value(), "");
            EXPECT_EQ(r->Error()->Message(), "Address not correct");
        }
    }
}

TEST(SignTransaction, KeyOutsideTheGroupRaises) {
    // Unlike a bad receiver, this key makes the type-2 signer throw instead of returning an error
    // result.
    EXPECT_ANY_THROW(signTransactionType2(1, D("1"), TPrivateKey(std::string(64, '0')),
                                          "0x3535353535353535353535353535353535353535", D("1"), "", D("1"), D("1"),
                                          D("21000")));
}
