/*
 * Builds and refreshes one participant's line inside the conference row. A sizer is no window, so
 * the controls are created as children of the owning row, and this object places them, fills them
 * from its stored participant and destroys them at its end. The row replaces the stored record
 * with SetParticipant and then calls UpdateGUI, since storing alone changes nothing on screen.
 * Both the button and the line's menu lead back to the row's HangupClick with that record.
 */
#include "calls/conference_row/local_call_sizer.h"

#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/call_row/call_list_item.h"
#include "calls/conference_row/local_conf_call_list_item.h"
#include "calls/local_call_row/call_row_services.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/static_text.h"

namespace gui {

namespace {
const wxBitmap& LinePicture(const std::wstring& name) { return ControlLook().GetBitmap(name); }
}  // namespace

LocalCallSizer::LocalCallSizer(LocalConfCallListItem* owner, const mdl::adhocconf::AdHocConfParticipant& participant,
                               int buttonId)
    : wxBoxSizer(wxVERTICAL), owner_(owner), participant_(participant) {
  separator_ = new wxStaticLine(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  Add(separator_, 0, wxEXPAND);
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  Add(line, 0, wxEXPAND);
  auto* nameGroup = new wxBoxSizer(wxHORIZONTAL);
  line->Add(nameGroup, 1, wxEXPAND);
  nameGroup->AddSpacer(10);
  nameText_ = new wxStaticTextEx(owner, wxID_ANY, wxEmptyString);
  nameGroup->Add(nameText_, 1, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  identityImage_ = new wxStaticBitmap(owner, wxID_ANY, LinePicture(L"empty_20x20.png"));
  nameGroup->Add(identityImage_, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  auto* stateGroup = new wxBoxSizer(wxHORIZONTAL);
  line->Add(stateGroup, 1, wxEXPAND);
  stateText_ = new wxStaticText(owner, wxID_ANY, wxEmptyString);
  stateGroup->Add(stateText_, 1, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  // This picture is not changed later; it takes up room after the state text as the identity image
  // does after the name.
  placeholderImage_ = new wxStaticBitmap(owner, wxID_ANY, LinePicture(L"empty_20x20.png"));
  stateGroup->Add(placeholderImage_, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
  hangupButton_ = new wxBitmapButtonEx(owner, buttonId, LinePicture(L"hangup_n.png"), wxDefaultPosition, wxDefaultSize,
                                       wxBORDER_NONE, wxDefaultValidator, "ParticipantHangupButton");
  hangupButton_->SetBitmapName(L"hangup");
  hangupButton_->SetToolTip(_("Hang up"));
  line->Add(hangupButton_, 0, wxTOP | wxBOTTOM, 5);
  line->AddSpacer(5);
  // Bound on the button itself: the click reaches this line whatever ids
  // other lines have.
  hangupButton_->Bind(wxEVT_BUTTON, &LocalCallSizer::OnHangupBtn, this);
  UpdateGUI();
}

// The body runs before the wxBoxSizer base deletes the nested sizers, so a control being destroyed
// can still detach itself from the sizer that holds it.
LocalCallSizer::~LocalCallSizer() {
  for (wxWindow* window : {static_cast<wxWindow*>(separator_), static_cast<wxWindow*>(nameText_),
                           static_cast<wxWindow*>(identityImage_), static_cast<wxWindow*>(stateText_),
                           static_cast<wxWindow*>(placeholderImage_), static_cast<wxWindow*>(hangupButton_)}) {
    window->Destroy();
  }
}

void LocalCallSizer::UpdateGUI() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"UpdateGUI";
  wxWindowUpdateLocker freeze(owner_);
  std::wstring name = participant_.displayText;
  // The user's own line shows the display name from the settings instead of the conference's text:
  // "Alice Example" becomes "Alice Example (You)".
  if (participant_.entity == LocalConfCallListItem::OwnAddress()) {
    const mdl::IRemoteSettings* remote = GetCallRowServices().remoteSettings;
    name = (remote ? remote->GetDisplayName() : std::wstring()) + L" " + wxGetTranslation("(You)").ToStdWstring();
  }
  nameText_->SetLabel(name);
  identityImage_->SetBitmap(LinePicture(L"asserted_sign.png"));
  identityImage_->SetToolTip(_("The identity is asserted by the server"));
  // The state comes from the first device alone. Without a device the label keeps its last text,
  // which is empty on a new line.
  if (!participant_.endpoints.empty()) {
    const std::wstring& status = participant_.endpoints.front().status;
    stateText_->SetLabel(status == L"connected" ? _("Ongoing") : CallListItem::TranslateStatusText(status));
  }
  Layout();
  owner_->Refresh();
}

void LocalCallSizer::ShowMenu() {
  wxMenu menu;
  menu.Append(IdMenuHangup, _("Hang up"));
  menu.Bind(wxEVT_MENU, &LocalCallSizer::OnMenuClicked, this);
  // PopupMenu returns once the menu is closed, so the menu can live on the stack.
  owner_->PopupMenu(&menu);
}

// The event is not skipped, so it does not travel on to the row's own button handlers.
void LocalCallSizer::OnHangupBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
  owner_->HangupClick(participant_);
}

void LocalCallSizer::OnMenuClicked(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Menu clicked";
  if (event.GetId() == IdMenuHangup) owner_->HangupClick(participant_);
}

}  // namespace gui
