#pragma once

#include <string>

namespace brisol {

// The address without its query: everything from the first "?" on is left
// out, so tickets and tokens in queries never reach a log line.
inline std::wstring StripUrlQuery(const std::wstring& url) { return url.substr(0, url.find(L'?')); }

}  // namespace brisol
