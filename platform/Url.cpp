/*
 * Copies unreserved bytes as they are and writes each other byte as '%' plus its high and low
 * nibbles in upper-case hex.
 */
#include "platform/Url.h"

namespace zd {

std::string PercentEncode(const std::string& value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Unsigned so that bytes above 0x7F index correctly: 0xC3 gives 12 and 3, so "%C3".
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0F];
        }
    }
    return out;
}

}  // namespace zd
