#pragma once
// Percent-encoding of URL query values and path segments (RFC 3986): every byte that is
// not an unreserved character (A-Z a-z 0-9 - . _ ~) becomes "%" and two upper-case hex
// digits, so a value taken from the user or a service can never add a query key, a
// fragment or a path step.
#include <string>

namespace zd {

std::string PercentEncode(const std::string& value);

}  // namespace zd
