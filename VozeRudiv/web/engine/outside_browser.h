#pragma once

#include <functional>
#include <string>

namespace gui {

// Hands an address to the user's own browser (xdg-open, one argument, no
// shell): pop-ups of pages, links aimed at new windows, and navigations that
// leave the origins a view shows. Only http and https addresses go; anything
// else (file:, javascript:, custom schemes) is refused and logged without
// its query. True when the address was handed over.
bool OpenInUserBrowser(const std::wstring& url);

// Tests replace what opens the address; empty restores xdg-open.
void SetUserBrowserOpener(std::function<bool(const std::wstring&)> opener);

}  // namespace gui
