#pragma once
// Pieces of URLs built from outside text (addresses, hashes typed or pasted by the
// user): percent-encoding keeps such text from adding path segments or query keys.
#include <string>

namespace zd {

// Every byte except the RFC 3986 unreserved characters (A-Z a-z 0-9 - . _ ~) becomes
// "%" and two upper-case hex digits. Fit for one path segment or one query value.
std::string PercentEncode(const std::string& text);

}  // namespace zd
