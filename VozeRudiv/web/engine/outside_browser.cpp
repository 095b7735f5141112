#include "web/engine/outside_browser.h"

#include "brisolutils/log.h"
#include "brisolutils/url_query.h"
#include "platform/platform_utils.h"
#include "web/engine/web_origin.h"

namespace gui {

namespace {

std::function<bool(const std::wstring&)>& Opener() {
  static std::function<bool(const std::wstring&)> opener;
  return opener;
}

}  // namespace

bool OpenInUserBrowser(const std::wstring& url) {
  if (!IsWebAddress(url)) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Not opened in the user's browser (not a web address): "
                                           << brisol::StripUrlQuery(url);
    return false;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"Open in the user's browser: " << brisol::StripUrlQuery(url);
  return Opener() ? Opener()(url) : ShellOpen(url);
}

void SetUserBrowserOpener(std::function<bool(const std::wstring&)> opener) { Opener() = std::move(opener); }

}  // namespace gui
