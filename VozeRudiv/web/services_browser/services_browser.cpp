/*
 * Keeps a map from address to open frame, so that a second request for an address raises its frame
 * instead of making another. A new frame is sized, placed, given its icon and menu, loaded and
 * shown, and then entered in the map with a connection to its closed signal. That signal leads to
 * OnFrameClosed, which drops the entry, so the next request makes a new frame.
 */
#include "web/services_browser/services_browser.h"

#include <stdexcept>

#include <wx/iconbndl.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_query.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "web/browser_frame/browser_frame_impl.h"

namespace gui {

ServicesBrowser::ServicesBrowser(Parts parts) : parts_(std::move(parts)) {}

ServicesBrowser::~ServicesBrowser() {
  // Disconnected before Close, since a closed signal would run OnFrameClosed and erase from the
  // map this loop walks.
  for (auto& [url, entry] : frames_) {
    entry.closed.disconnect();
    entry.frame->Close(false);
  }
  frames_.clear();
}

BrowserFrame* ServicesBrowser::FindFrame(const std::wstring& url) const {
  // The whole address is the key: two that differ only in their query get a frame each.
  const auto found = frames_.find(url);
  return found == frames_.end() ? nullptr : found->second.frame;
}

void ServicesBrowser::OpenServiceUrl(const std::wstring& title, const std::wstring& url) {
  if (BrowserFrame* open = FindFrame(url)) {
    open->Raise();
    return;
  }
  // The query is left out of the log.
  BLOG_INFO(brisol::log_channel::gui) << L"Open the service page " << title << L": " << brisol::StripUrlQuery(url);
  wxWindow* parent = parts_.mainView ? parts_.mainView() : nullptr;
  BrowserFrame* frame =
      parts_.makeFrame
          ? parts_.makeFrame(parent, title)
          : CreateBrowserFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER, "browserframe", false, false,
                               parts_.frameServices);
  // 615 x 710 at 96 dots per inch; GTK scales logical pixels itself.
  frame->SetSize(frame->FromDIP(wxSize(615, 710)));
  if (parent && parent->IsShownOnScreen()) {
    frame->CentreOnParent();
  } else {
    frame->CentreOnScreen();
  }
  if (IGuiServices* gui = GetGuiServices()) {
    // A missing icon only costs a warning; the page still opens.
    try {
      frame->SetIcons(gui->GetResourceLoader().GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
    } catch (const std::invalid_argument& e) {
      BLOG_WARNING(brisol::log_channel::gui) << L"No icon for the service page: " << brisol::Utf8ToWide(e.what());
    }
  }
  frame->CreateMenu();
  frame->SetTitle(title);
  frame->LoadUrl(url);
  frame->Show();
  frame->Raise();
  Entry& entry = frames_[url];
  entry.frame = frame;
  entry.closed = frame->ConnectOnClosed([this](BrowserFrame* closed) { OnFrameClosed(closed); });
}

// The signal hands over the frame, not its address, hence the search by pointer.
void ServicesBrowser::OnFrameClosed(BrowserFrame* frame) {
  for (auto it = frames_.begin(); it != frames_.end(); ++it) {
    if (it->second.frame == frame) {
      // The connection ends after the signal that runs this.
      it->second.closed.release();
      frames_.erase(it);
      return;
    }
  }
}

}  // namespace gui
