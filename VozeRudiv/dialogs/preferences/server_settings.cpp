/*
 * Builds the account page and turns its state into the settings that OK writes. The constructor
 * reads the stored settings and the configuration document, and creates the Exchange controls only
 * when the document calls for them; otherwise their pointers stay null, which the methods test
 * through exchange_. The box and the radio buttons lead to UpdateExchangeControls, which decides
 * whether the credentials can be edited. The typed texts live in two members instead of the
 * fields, so GetSettings gives the same credentials whether the fields show them or are blank.
 */
#include "dialogs/preferences/server_settings.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "dialogs/preferences/page_look.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/app_commands.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_look.h"

namespace gui {

ServerSettings::ServerSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id,
                               const wxPoint& pos, const wxSize& size)
    : wxOutbarPanel(parent, id, pos, size), services_(services) {
  const mdl::ISettingsManager& settings = *services_.settings;
  const mdl::IRemoteSettings* remote = services_.remoteSettings;
  auto* page = new wxBoxSizer(wxVERTICAL);
  auto* accountBlock = new wxBoxSizer(wxVERTICAL);

  // Reachable only while a user is configured; without one the text names
  // nobody rather than failing the dialog.
  const std::wstring userName = settings.GetString(L"/server/user-name", L"");
  // Without a document, or with one that names no user, this is empty and the text falls back to
  // the stored user name. A non-empty address also proves that remote is not null, which the
  // branch below relies on.
  const std::wstring sipAddress = remote ? remote->GetUserAtDomain() : std::wstring();
  wxString text;
  if (!sipAddress.empty()) {
    text = _("Account configured as %1% (%2%)");
    text.Replace("%1%", remote->GetDisplayName());
    text.Replace("%2%", sipAddress);
  } else {
    text = _("Account configured as %1%");
    text.Replace("%1%", userName);
  }
  account_ = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  account_->SetForegroundColour(PageTextColour());
  logout_ = new wxButton(this, wxID_ANY, _("Logout"));
  logout_->Bind(wxEVT_BUTTON, &ServerSettings::OnLogoutButton, this);
  accountBlock->Add(account_, 0, wxALL, 5);
  accountBlock->Add(logout_, 0, wxALL, 5);
  page->Add(accountBlock, 0);

  // The section needs a document with a user ID and a server that does not have the calendar
  // feature. The order matters: remote is tested before it is used.
  const bool exchangeSection =
      remote && !remote->GetUserId(L"").empty() && !remote->IsFeatureEnabled(L"calendarIntegration");
  if (exchangeSection) {
    // Read into the members, not into the fields: those are created empty and get their text from
    // UpdateExchangeControls at the end of this block.
    userText_ = settings.GetString(L"/server/exchange/user-name", L"");
    passwordText_ = settings.GetString(L"/server/exchange/user-pwd", L"");
    page->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
              wxEXPAND | wxTOP | wxBOTTOM, 5);
    exchange_ = CreateCheckBox(this, wxID_ANY, _("Enable exchange integration"));
    exchange_->SetValue(settings.GetBool(L"/server/exchange/enabled", false));
    exchange_->SetForegroundColour(PageTextColour());
    page->Add(exchange_, 0, wxLEFT | wxBOTTOM, 5);
    // wxRB_GROUP starts a group and the next radio button joins it, so the toolkit clears one when
    // the user selects the other.
    windowsLogin_ = new wxRadioButton(this, wxID_ANY, _("Use my desktop sign-in (its Kerberos ticket)"), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
    credentials_ = new wxRadioButton(this, wxID_ANY, _("Use the following credentials:"));
    page->Add(windowsLogin_, 0, wxLEFT | wxBOTTOM, 5);
    page->Add(credentials_, 0, wxLEFT | wxBOTTOM, 5);
    page->AddSpacer(5);
    const bool windowsLogin = settings.GetBool(L"/server/exchange/windows-login", true);
    windowsLogin_->SetValue(windowsLogin);
    credentials_->SetValue(!windowsLogin);

    auto* grid = new wxFlexGridSizer(2, 2, 0);
    grid->AddGrowableCol(1);
    auto* userLabel = new wxStaticText(this, wxID_ANY, _("Exchange User ID:"), wxDefaultPosition, wxDefaultSize, 0,
                                       "staticText");
    auto* passwordLabel = new wxStaticText(this, wxID_ANY, _("Exchange Password:"), wxDefaultPosition,
                                           wxDefaultSize, 0, "staticText");
    userLabel->SetForegroundColour(PageTextColour());
    passwordLabel->SetForegroundColour(PageTextColour());
    user_ = new wxTextCtrl(this, 2, wxString(), wxDefaultPosition, wxSize(100, -1));
    password_ = new wxTextCtrl(this, 3, wxString(), wxDefaultPosition, wxSize(100, -1), wxTE_PASSWORD);
    // Heard by the labels beside them, which the toolkit does not tie to them.
    SetAccessibleName(*user_, _("Exchange User ID"));
    SetAccessibleName(*password_, _("Exchange Password"));
    grid->Add(userLabel, 1, wxALL, 5);
    grid->Add(user_, 1, wxEXPAND | wxALL, 5);
    grid->Add(passwordLabel, 1, wxALL, 5);
    grid->Add(password_, 1, wxEXPAND | wxALL, 5);
    page->Add(grid, 1, wxEXPAND);

    exchange_->Bind(wxEVT_CHECKBOX, &ServerSettings::OnExchangeIntegrationClicked, this);
    windowsLogin_->Bind(wxEVT_RADIOBUTTON, &ServerSettings::OnWindowsLoginClicked, this);
    credentials_->Bind(wxEVT_RADIOBUTTON, &ServerSettings::OnWindowsLoginClicked, this);
    user_->Bind(wxEVT_TEXT, &ServerSettings::OnCredentialText, this);
    password_->Bind(wxEVT_TEXT, &ServerSettings::OnCredentialText, this);
    // Must come after the box, both radio buttons and both fields exist, as it uses them all
    // without testing more than the box.
    UpdateExchangeControls();
  }
  SetSizer(page);
  page->Fit(this);
}

// Brings the radio buttons and fields in line with the box. The fields are editable only with the
// box ticked and the desktop sign-in not selected; otherwise they are blank and disabled, so a
// stored password is not on show.
void ServerSettings::UpdateExchangeControls() {
  if (!exchange_) return;
  const bool enabled = exchange_->GetValue();
  windowsLogin_->Enable(enabled);
  credentials_->Enable(enabled);
  editable_ = enabled && !windowsLogin_->GetValue();
  // ChangeValue: no text event, so what the user typed is not replaced by
  // the empty text of a field that is not editable.
  user_->ChangeValue(editable_ ? userText_ : std::wstring());
  password_->ChangeValue(editable_ ? passwordText_ : std::wstring());
  user_->Enable(editable_);
  password_->Enable(editable_);
}

// Either field's event stores both texts. The editable_ test keeps the blank of a disabled field
// from replacing the remembered credentials.
void ServerSettings::OnCredentialText(wxCommandEvent& event) {
  if (editable_) {
    userText_ = user_->GetValue().ToStdWstring();
    passwordText_ = password_->GetValue().ToStdWstring();
  }
  event.Skip();
}

void ServerSettings::OnLogoutButton(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Logout";
  // Queued: it reaches the application after this handler, through the
  // window tree (no window on the way handles it).
  auto* logout = new wxCommandEvent(wxEVT_MENU, kCommandLogout);
  logout->SetEventObject(this);
  // QueueEvent takes ownership of the event, so it must be on the heap and must not be deleted or
  // used after this line.
  GetEventHandler()->QueueEvent(logout);
}

void ServerSettings::OnExchangeIntegrationClicked(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Exchange Integration";
  UpdateExchangeControls();
}

void ServerSettings::OnWindowsLoginClicked(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Desktop Login";
  UpdateExchangeControls();
}

// With the integration off, or without its section, the list is just enabled=0, so the stored
// credentials and sign-in choice are left as they were.
SettingsList ServerSettings::GetSettings() const {
  const bool enabled = exchange_ && exchange_->GetValue();
  SettingsList list{{L"/server/exchange/enabled", BoolText(enabled)}};
  if (!enabled) return list;
  list.emplace_back(L"/server/exchange/user-name", userText_);
  list.emplace_back(L"/server/exchange/user-pwd", passwordText_);
  // Incomplete credentials count as the desktop sign-in, even with the other radio button
  // selected: user "typed" and an empty password give windows-login 1. The incomplete texts are
  // still written.
  list.emplace_back(L"/server/exchange/windows-login",
                    BoolText(windowsLogin_->GetValue() || userText_.empty() || passwordText_.empty()));
  return list;
}

}  // namespace gui
