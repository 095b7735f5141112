/*
 * Splits the panel from the loading of its page: the panel owns a loader that keeps the address
 * and a plain pointer back to the panel. Each load runs from the panel through the loader to the
 * panel's own LoadUrl; the message is only logged.
 */
#include "web/widgets/reseller_web_page.h"

#include "brisolutils/log.h"
#include "ui/base/translate.h"

namespace gui {

ResellerWebPageLoader::ResellerWebPageLoader(ResellerWebPageWidgetPanel* panel, const std::wstring& url)
    : panel_(panel), url_(url) {}

ResellerWebPageLoader::~ResellerWebPageLoader() = default;

void ResellerWebPageLoader::LoadInitPage(const std::wstring& message) {
  BLOG_DEBUG(brisol::log_channel::gui) << message;
  panel_->LoadUrl(url_);
}

ResellerWebPageWidgetPanel::ResellerWebPageWidgetPanel(wxWindow* parent, const std::wstring& url,
                                                       WidgetServices services)
    : WidgetPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "", true,
                  std::move(services)),
      loader_(std::make_unique<ResellerWebPageLoader>(this, url)) {
  // The base was built with an empty address, so this call starts the real load. It has to come
  // after loader_ is set: without a loader the method logs an error and loads nothing.
  DoInitiateWebPageLoad();
}

ResellerWebPageWidgetPanel::~ResellerWebPageWidgetPanel() { loader_.reset(); }

void ResellerWebPageWidgetPanel::DoInitiateWebPageLoad() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Initiate the reseller web page load";
  if (!loader_) {
    BLOG_ERROR(brisol::log_channel::gui) << L"An assertion failed: webPageLoader_ is nullptr";
    return;
  }
  loader_->LoadInitPage(Tr("Loading the webpage..."));
}

bool ResellerWebPageWidgetPanel::Show(bool show) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Reseller web page Show " << show;
  return WidgetPanel::Show(show);
}

}  // namespace gui
