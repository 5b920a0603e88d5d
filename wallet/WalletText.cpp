/*
 * Converts doubles to decimal text with a separator given by the caller, reads such text back into
 * numbers, and supplies small string helpers for the wallet's fields and messages. Formatting
 * starts in SignificantDigits, which rounds once through printf's exponent form. FormatFixed
 * writes those digits at fixed decimal places and hands values too large for that to General,
 * which chooses plain or E notation. DoubleToStrNoE and FeeToStr only fix the precision and
 * decimals. ReadLocaleNumber trims with TrimField and rebuilds the text with '.' so that
 * std::from_chars can parse it; no call keeps state.
 */
#include "wallet/WalletText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zd::wallet {

namespace {

// Decimal digits and exponent of |d| rounded to `precision` significant digits:
// |d| = 0.D1D2... x 10^(exponent + 1), i.e. D1 stands at 10^exponent.
void SignificantDigits(double a, int precision, std::string& digits, int& exponent) {
    char buf[64];
    // precision - 1 places after the point give precision significant digits: 1234.5 at precision
    // 3 prints 1.23e+03, so digits is 123 and exponent 3.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, a);
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    exponent = *p == 'e' ? std::atoi(p + 1) : 0;
}

std::string General(double d, int precision, char sep) {
    const bool negative = d < 0;
    std::string digits;
    int exponent = 0;
    SignificantDigits(std::fabs(d), precision, digits, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    // E notation is used when the integer part needs more than precision digits or the rounded
    // value is below 1e-5: 1.5e20 at precision 15 gives digits 15, exponent 20 and the text
    // 1.5E20.
    if (exponent >= precision || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
        return out;
    }
    if (exponent >= 0) {
        std::string whole = digits.substr(0, std::min<size_t>(digits.size(), exponent + 1));
        // When the digits end before the units place they are padded: 1200 gives digits 12 and
        // exponent 3, so whole becomes 1200.
        whole.append(exponent + 1 - whole.size(), '0');
        out += whole;
        if (digits.size() > static_cast<size_t>(exponent + 1)) {
            out += sep;
            out += digits.substr(exponent + 1);
        }
    } else {
        out += '0';
        out += sep;
        // 0.00123 has exponent -3, so two zeros go between the separator and 123.
        out.append(-exponent - 1, '0');
        out += digits;
    }
    return out;
}

}  // namespace

std::string FormatFixed(double d, int precision, int decimals, char sep) {
    if (std::isnan(d)) return "NAN";
    if (std::isinf(d)) return d < 0 ? "-INF" : "INF";
    const double a = std::fabs(d);
    std::string out;
    // Zero of either sign gets no minus sign.
    if (a == 0) {
        out = "0";
        if (decimals > 0) out += sep + std::string(decimals, '0');
        return out;
    }
    std::string digits;
    int exponent = 0;
    SignificantDigits(a, precision, digits, exponent);
    if (exponent >= precision) return General(d, precision, sep);
    bool nonzero = false;
    // For FeeToStr (18, 18) this branch is taken when exponent is -2 or lower; for DoubleToStrNoE
    // (15, 18) it is taken when exponent is -5 or lower.
    if (exponent + 1 + decimals < precision) {
        // Fewer significant digits fit into the decimals than the precision allows: the
        // value is rounded once, at the last decimal.
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
        out = buf;
        // nonzero stays false when rounding to decimals leaves only zeros, so such a negative
        // value prints without a minus.
        for (char& c : out) {
            if (c == '.') c = sep;
            else if (c >= '1' && c <= '9') nonzero = true;
        }
    } else {
        // assign(1, '0'), not = "0": GCC 12 misreads that as an overlapping copy (-Wrestrict).
        if (exponent >= 0) out = digits.substr(0, exponent + 1);
        else out.assign(1, '0');
        if (decimals > 0) {
            out += sep;
            for (int k = 1; k <= decimals; ++k) {
                // Decimal k is the digit at index exponent + k. Indexes before the first digit or
                // past the rounded digits give 0: for 1234.5 at precision 15, index 4 is 5 and
                // index 15 onward is 0.
                const int index = exponent + k;
                out += (index >= 0 && index < static_cast<int>(digits.size())) ? digits[index] : '0';
            }
        }
        // Here exponent + decimals >= precision - 1, so for precision >= 1 the leading nonzero
        // digit is always among the written places.
        nonzero = true;
    }
    if (d < 0 && nonzero) out.insert(out.begin(), '-');
    return out;
}

std::string DoubleToStrNoE(double d, char sep) {
    // Only large positive values skip FormatFixed; negative values, NaN and infinities go there,
    // and an exponent of 15 or more also leads to General.
    if (std::isfinite(d) && d >= 1e17) return General(d, 15, sep);
    return FormatFixed(d, 15, 18, sep);
}

std::string FeeToStr(double fee, char sep) { return FormatFixed(fee, 18, 18, sep); }

bool IsCorrectRealNumber(std::string& s, char sep) {
    int separators = 0;
    for (char& c : s) {
        if (c == ' ') return false;
        if (c == ',' || c == '.') {
            c = sep;
            // s is rewritten while it is scanned, so a false result can leave earlier separators
            // already replaced.
            if (++separators > 1) return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

char16_t FilterAmountKey(const std::string& text, char16_t key, char sep) {
    if (key == u'\b') return key;
    // Control characters are the shortcuts of the field (copy, cut, paste, select-all,
    // undo): they are not the filter's business.
    if (key < 0x20 || key == 0x7F) return key;
    if (key == u',' || key == u'.') key = static_cast<char16_t>(sep);
    if (key >= u'0' && key <= u'9') return key;
    if (key == static_cast<char16_t>(sep)) {
        // text is the field's current text, so a separator is refused before any digit is typed
        // and whenever one is already there.
        if (text.empty() || text.find(sep) != std::string::npos) return 0;
        return key;
    }
    return 0;
}

char16_t FilterRecipientKey(char16_t key) { return key == u' ' ? 0 : key; }

std::optional<double> ReadLocaleNumber(const std::string& text, char sep) {
    const std::string t = TrimField(text);
    std::string plain;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    size_t digits = 0;
    // digits counts integer and fraction digits together: with sep ',' both "5," and ",5" are
    // accepted, but a lone sign or separator is not.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) plain += t[i];
    if (i < t.size() && t[i] == sep) {
        plain += '.';
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) plain += t[i];
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
        size_t expDigits = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits) plain += t[i];
        if (expDigits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    double value = 0;
    const char* first = plain.data();
    // from_chars rejects a leading '+', so the sign is skipped here after validation.
    if (*first == '+') ++first;
    auto [end, error] = std::from_chars(first, plain.data() + plain.size(), value);
    // Out-of-range text such as 1e400 makes from_chars report an error, which gives nullopt.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string ExtractAbbreviation(const std::string& s) {
    const size_t p1 = s.find('(');
    const size_t p2 = s.find(')');
    // "Ether (ETH)" gives ETH; ")(" gives an empty string.
    if (p1 == std::string::npos || p2 == std::string::npos || p1 >= p2) return {};
    return s.substr(p1 + 1, p2 - p1 - 1);
}

std::string TrimField(const std::string& s) {
    size_t first = 0;
    while (first < s.size() && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    size_t last = s.size();
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

std::vector<std::string> SplitFields(const std::string& s) {
    std::vector<std::string> fields(1);
    for (char c : s) {
        // "a##b" gives a, an empty field and b; a trailing '#' gives an empty last field.
        if (c == '#') fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

std::string ShownMessage(const std::string& text) {
    if (text.size() <= kMaxShownMessageBytes) return text;
    size_t cut = kMaxShownMessageBytes;
    // Never end inside a character: step back over UTF-8 continuation bytes (10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

}  // namespace zd::wallet
