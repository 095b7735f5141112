#include "ui/popups/user_info_popup.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"

namespace gui {

UserInfoPopup::UserInfoPopup(wxWindow* parent, const CardFactory& makeCard, std::function<void()> closed)
    : wxPopupTransientWindow(parent, wxBORDER_NONE | wxWANTS_CHARS), opener_(parent), closed_(std::move(closed)) {
  wxASSERT_MSG(parent != nullptr, "the user info pop-up needs the window that opens it");
  SetWindowVariant(wxWINDOW_VARIANT_NORMAL);
  SetBackgroundStyle(wxBG_STYLE_COLOUR);
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
  // Before the card: it inherits a text colour readable on that background
  // (dark in some themes).
  SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
  // A window of its own on the accessibility bus: a screen reader says
  // what came up (it had no name at all).
  SetAccessibleName(*this, _("Contact card"));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* inner = new wxBoxSizer(wxVERTICAL);
  if (makeCard) {
    if (wxWindow* card = makeCard(this)) inner->Add(card, 1, wxEXPAND);
  }
  outer->Add(inner, 1, wxEXPAND | wxALL, 5);
  SetSizerAndFit(outer);
  Bind(wxEVT_CHAR_HOOK, &UserInfoPopup::OnKey, this);
  // A dial or search chosen on the card: the card acts first, then we go.
  Bind(wxEVT_MENU, &UserInfoPopup::OnCardCommand, this);
  Bind(wxEVT_BUTTON, &UserInfoPopup::OnCardCommand, this);
  if (parent != nullptr) {
    keyWindow_ = wxGetTopLevelParent(parent);
    if (keyWindow_ != nullptr) keyWindow_->Bind(wxEVT_CHAR_HOOK, &UserInfoPopup::OnKey, this);
  }
}

UserInfoPopup::~UserInfoPopup() {
  if (keyWindow_ != nullptr) keyWindow_->Unbind(wxEVT_CHAR_HOOK, &UserInfoPopup::OnKey, this);
  if (HasCapture()) ReleaseMouse();
}

wxPoint UserInfoPopup::Place(const wxRect& opener, const wxSize& popup, const wxRect& display) {
  wxPoint at(opener.GetLeft(), opener.GetBottom() + 1);
  at.x = std::max(display.GetLeft(), std::min(at.x, display.GetRight() + 1 - popup.GetWidth()));
  at.y = std::max(display.GetTop(), std::min(at.y, display.GetBottom() + 1 - popup.GetHeight()));
  return at;
}

void UserInfoPopup::ShowBelowParent() {
  const wxRect opener = opener_->GetScreenRect();
  const int index = wxDisplay::GetFromWindow(opener_);
  const wxRect display = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
  Move(Place(opener, GetSize(), display));
  Popup(this);
  SetFocus();
}

void UserInfoPopup::OnKey(wxKeyEvent& event) {
  event.Skip();
  if (event.GetKeyCode() == WXK_ESCAPE && IsShown()) {
    event.Skip(false);
    Dismiss();
    Close();
  }
}

void UserInfoPopup::OnCardCommand(wxCommandEvent& event) {
  event.Skip();
  CallAfter([this] {
    Dismiss();
    Close();
  });
}

void UserInfoPopup::OnDismiss() { Close(); }

void UserInfoPopup::Close() {
  if (closing_) return;
  closing_ = true;
  BLOG_DEBUG(brisol::log_channel::gui) << L"User info pop-up closed";
  if (keyWindow_ != nullptr) {
    keyWindow_->Unbind(wxEVT_CHAR_HOOK, &UserInfoPopup::OnKey, this);
    keyWindow_ = nullptr;
  }
  if (HasCapture()) ReleaseMouse();
  if (closed_) closed_();
  // Not now: a handler of ours may still be running.
  wxTheApp->ScheduleForDestruction(this);
}

}  // namespace gui
