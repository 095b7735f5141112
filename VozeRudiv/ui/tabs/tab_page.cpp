#include "ui/tabs/tab_page.h"

#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "engine/settings/iapp_services.h"
#include "ui/base/imain_view.h"
#include "ui/tabs/tab_control.h"
#include "ui/tabs/tab_image_controller.h"

namespace gui {

TabPage::TabPage(TabControl* parent, const wxString& label, int orientation, const std::wstring& tabId,
                 const std::wstring& inactiveImageName, const std::wstring& activeImageName, int imageType)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      sizer_(new wxBoxSizer(orientation)),
      activeImageName_(activeImageName),
      inactiveImageName_(inactiveImageName),
      imageType_(imageType),
      label_(label.ToStdWstring()),
      tabId_(tabId) {
  SetSizer(sizer_);
  imageController_ = std::make_shared<TabImageController>(*this, *parent->GetImageList(), parent->GetTimerSource());
  parent->AddTabPage(this);
  SetBackgroundColour(*wxWHITE);
}

TabPage::~TabPage() {
  // A running blink must not outlive the page.
  imageController_.reset();
}

void TabPage::SetDeactivatedCallback(std::function<void()> callback) { deactivated_ = std::move(callback); }

void TabPage::OnActivated() {
  imageController_->ShowActiveImage();
  activation_(this, true);
}

void TabPage::OnDeactivated() {
  activation_(this, false);
  if (deactivated_) {
    // Cleared before it runs: it may store a new one.
    auto callback = std::move(deactivated_);
    deactivated_ = nullptr;
    callback();
  }
}

void TabPage::OnSearch(const std::wstring& text) {
  // A page with something to search searches itself (the Contacts page the
  // contact list, the history's pages their rows); this one has nothing.
  BLOG_DEBUG(brisol::log_channel::gui) << L"No contact search for the page's search: " << text.size()
                                       << L" characters";
}

bool TabPage::OnDialButton(const std::wstring&) { return false; }

bool TabPage::OnDialButtonUpdate(const std::wstring&) { return false; }

void TabPage::HandleKeyboardActivation() {
  mdl::IAppServices* services = GetAppServices();
  IMainView* view = services != nullptr ? services->GetMainView() : nullptr;
  if (view != nullptr) {
    view->FocusContactListItem();
  }
}

TabPage::ActivationSignal::Connection TabPage::ConnectActivationChanged(const ActivationSignal::Slot& slot) {
  return activation_.Connect(slot);
}

}  // namespace gui
