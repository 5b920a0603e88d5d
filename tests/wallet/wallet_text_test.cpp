// Texts of the wallet panel: balance and fee texts, the amount filters and the pasted
// number check, in a point and a comma locale.
#include <gtest/gtest.h>

#include "wallet/WalletText.h"

using namespace zd::wallet;

// Each expected text is the value rounded to 15 significant digits and then padded to 18 decimals.
// For example, 0.123456789012345678 keeps 0.123456789012346 and gains three zeros, and 4e-19
// rounds to zero at 18 decimals. The fixed form holds up to 999999999999999; the 16-digit
// 1234567890123456 and larger values switch to an 'E' exponent with trailing zeros dropped.
TEST(WalletText, BalanceTextHas18DecimalsAnd15SignificantDigits) {
    struct Case {
        double value;
        const char* point;
    } cases[] = {
        {0, "0.000000000000000000"},
        {1, "1.000000000000000000"},
        {0.1, "0.100000000000000000"},
        {0.3, "0.300000000000000000"},
        {1.5, "1.500000000000000000"},
        {123456.789, "123456.789000000000000000"},
        {0.123456789012345678, "0.123456789012346000"},
        {1e-18, "0.000000000000000001"},
        {4e-19, "0.000000000000000000"},
        {1.234567890123456789e-10, "0.000000000123456789"},
        {123456789012345.67, "123456789012346.000000000000000000"},
        {999999999999999.0, "999999999999999.000000000000000000"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e17, "1E17"},
        {2.5e20, "2.5E20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(DoubleToStrNoE(c.value, '.'), c.point);
        std::string comma = c.point;
        // The comma-locale text comes from the point text with each '.' replaced. So "2.5E20" is
        // expected as "2,5E20", and "1E17" stays the same in both locales.
        for (char& ch : comma)
            if (ch == '.') ch = ',';
        EXPECT_EQ(DoubleToStrNoE(c.value, ','), comma);
    }
}

TEST(WalletText, FeeTextHas18DecimalsAnd18SignificantDigits) {
    // Although 18 significant digits are kept, the text is cut at 18 decimals. So 0.0012 shows
    // only 16 of them.
    EXPECT_EQ(FeeToStr(0.0012, '.'), "0.001200000000000000");
    EXPECT_EQ(FeeToStr(0.5, ','), "0,500000000000000000");
    // 18 significant digits show what the double holds.
    EXPECT_EQ(FeeToStr(0.1, '.'), "0.100000000000000006");
    EXPECT_EQ(FeeToStr(0, '.'), "0.000000000000000000");
}

// IsCorrectRealNumber rewrites the text in place, turning either separator into the locale's one.
// It accepts digits with at most one separator, a leading one included. Empty text counts as
// correct. It rejects spaces, a second separator of either kind, an exponent and a sign.
TEST(WalletText, PastedNumberIsCheckedAndNormalised) {
    struct Case {
        const char* text;
        char sep;
        bool ok;
        const char* normalised;
    } cases[] = {
        {"", ',', true, ""},           {"12", ',', true, "12"},       {"1.5", ',', true, "1,5"},
        {"1,5", '.', true, "1.5"},     {".5", ',', true, ",5"},       {"1 5", ',', false, nullptr},
        {"1.5.", '.', false, nullptr}, {"1,5.", ',', false, nullptr}, {"1e5", '.', false, nullptr},
        {"-1", '.', false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string s = c.text;
        EXPECT_EQ(IsCorrectRealNumber(s, c.sep), c.ok);
        // Rejected rows carry a null normalised text, which must never be turned into a
        // std::string, so only accepted rows are compared.
        if (c.ok) {
            EXPECT_EQ(s, c.normalised);
        }
    }
}

// FilterAmountKey returns the character to insert, or 0 to drop the key. Either separator key
// becomes the locale's separator, but only when the field is non-empty and has no separator of
// either kind yet.
TEST(WalletText, AmountKeyFilterInCommaAndPointLocales) {
    struct Case {
        const char* text;
        char16_t key;
        char sep;
        char16_t result;
    } cases[] = {
        {"1", u'.', ',', u','},  // "." becomes the comma
        {"1", u',', ',', u','},
        {"1", u',', '.', u'.'},  // "," becomes the point
        {"", u'.', ',', 0},      // no separator in an empty field
        {"", u',', '.', 0},
        {"1,5", u'.', ',', 0},  // a second separator
        {"1.5", u',', '.', 0},
        {"", u'7', ',', u'7'},
        {"1", u'\b', '.', u'\b'},
        {"1", u'a', '.', 0},
        {"1", u' ', '.', 0},
        {"1", u'-', ',', 0},
        {"1", u'e', ',', 0},
        // Control characters of the shortcuts pass: select-all, copy, paste, cut, undo.
        {"1", 0x01, '.', 0x01},
        {"1", 0x03, '.', 0x03},
        {"1", 0x16, '.', 0x16},
        {"1", 0x18, ',', 0x18},
        {"1", 0x1A, ',', 0x1A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + std::to_string(c.key) + " sep " + c.sep);
        EXPECT_EQ(FilterAmountKey(c.text, c.key, c.sep), c.result);
    }
    // The recipient field drops spaces but passes letters, unlike the amount filter.
    EXPECT_EQ(FilterRecipientKey(u' '), 0);
    EXPECT_EQ(FilterRecipientKey(u'x'), u'x');
}

// The result is tested both by value and as false, so a failed read yields something that converts
// to false. Surrounding spaces, a leading separator and an exponent are accepted.
TEST(WalletText, LocaleNumbers) {
    EXPECT_EQ(ReadLocaleNumber("1,5", ','), 1.5);
    EXPECT_EQ(ReadLocaleNumber(" 0.25 ", '.'), 0.25);
    EXPECT_EQ(ReadLocaleNumber("3", ','), 3.0);
    EXPECT_EQ(ReadLocaleNumber(",5", ','), 0.5);
    EXPECT_EQ(ReadLocaleNumber("1e-3", '.'), 0.001);
    EXPECT_FALSE(ReadLocaleNumber("1.5", ','));  // the other separator
    EXPECT_FALSE(ReadLocaleNumber("", '.'));
    EXPECT_FALSE(ReadLocaleNumber(",", ','));
    EXPECT_FALSE(ReadLocaleNumber("Wait for commission information", '.'));
    EXPECT_FALSE(ReadLocaleNumber("Automatic commission", ','));
    EXPECT_FALSE(ReadLocaleNumber("1 000", '.'));
    // An exponent that overflows a double is refused rather than read as infinity.
    EXPECT_FALSE(ReadLocaleNumber("1e999", '.'));
}

TEST(WalletText, AbbreviationAndFields) {
    // The abbreviation is the text inside the brackets. It is empty when a ')' precedes the '(' as
    // in "a)b(c)", or when no ')' follows the '('.
    EXPECT_EQ(ExtractAbbreviation("Tether USD (USDT)"), "USDT");
    EXPECT_EQ(ExtractAbbreviation("(X)"), "X");
    EXPECT_EQ(ExtractAbbreviation("a)b(c)"), "");
    EXPECT_EQ(ExtractAbbreviation("no brackets"), "");
    EXPECT_EQ(ExtractAbbreviation("a (b"), "");
    EXPECT_EQ(SplitFields("1#A#B#0x1"), (std::vector<std::string>{"1", "A", "B", "0x1"}));
    // SplitFields cuts at each '#', so empty input still gives one empty field.
    EXPECT_EQ(SplitFields(""), (std::vector<std::string>{""}));
    EXPECT_EQ(TrimField(" \t x y \r\n"), "x y");
}

// A message box is never handed more than kMaxShownMessageBytes of text: a service's text
// of megabytes is cut, never inside a UTF-8 character, and marked as cut.
TEST(WalletText, ShownMessagesAreCutAtACharacterBoundary) {
    const std::string e = "\xC3\xA9";  // "é", two bytes
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Transaction completed", "Transaction completed"},
        {std::string(kMaxShownMessageBytes, 'a'), std::string(kMaxShownMessageBytes, 'a')},
        {std::string(kMaxShownMessageBytes + 1, 'a'), std::string(kMaxShownMessageBytes, 'a') + "..."},
        {"Error from server: " + std::string(4u << 20, 'z'),
         "Error from server: " + std::string(kMaxShownMessageBytes - 19, 'z') + "..."},
        // The two-byte character would straddle the cut: it goes whole.
        {std::string(kMaxShownMessageBytes - 1, 'a') + e + "b", std::string(kMaxShownMessageBytes - 1, 'a') + "..."},
        {std::string(kMaxShownMessageBytes - 2, 'a') + e + "b",
         std::string(kMaxShownMessageBytes - 2, 'a') + e + "..."},
    };
    // The failure message quotes only the first 40 bytes, so a multi-megabyte case is not printed
    // whole.
    for (const auto& c : cases) EXPECT_EQ(ShownMessage(c.text), c.shown) << c.text.substr(0, 40);
}
