#pragma once

#include <string>

namespace gui {

// The origin of an http(s) address as a page sees it (scheme "://" host,
// with ":" port only when it is not the scheme's): lower case, without
// credentials, path or query. Empty for anything that is not an absolute
// http or https address.
std::wstring OriginOf(const std::wstring& url);

// True when both addresses have the same scheme, host and port (the
// scheme's port when none is written), letter case aside.
bool IsSameOrigin(const std::wstring& first, const std::wstring& second);

// True for an absolute http or https address: the only ones the program
// hands to the user's browser.
bool IsWebAddress(const std::wstring& url);

}  // namespace gui
