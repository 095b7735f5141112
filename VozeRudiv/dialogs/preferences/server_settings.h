#pragma once

#include <string>

#include "dialogs/preferences/preference_services.h"
#include "dialogs/preferences/settings_list.h"
#include "ui/controls/outbar_panel.h"

class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace gui {

class ICheckBox;

// The account page: which account the program is configured for, Logout,
// and, when the server does not integrate the calendar itself, the Exchange
// integration with the credentials it queries with. Writes no setting
// itself; Logout goes to the application at once.
class ServerSettings : public wxOutbarPanel {
 public:
  ServerSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  SettingsList GetSettings() const;

  wxStaticText* GetAccountText() const { return account_; }
  wxWindow* GetLogoutButton() const { return logout_; }
  ICheckBox* GetExchangeCheckBox() const { return exchange_; }
  wxRadioButton* GetWindowsLoginRadio() const { return windowsLogin_; }
  wxRadioButton* GetCredentialsRadio() const { return credentials_; }
  wxTextCtrl* GetUserField() const { return user_; }
  wxTextCtrl* GetPasswordField() const { return password_; }

 private:
  void UpdateExchangeControls();
  void OnLogoutButton(wxCommandEvent& event);
  void OnExchangeIntegrationClicked(wxCommandEvent& event);
  void OnWindowsLoginClicked(wxCommandEvent& event);
  void OnCredentialText(wxCommandEvent& event);

  PreferenceServices services_;
  wxStaticText* account_ = nullptr;
  wxWindow* logout_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxTextCtrl* user_ = nullptr;
  wxRadioButton* windowsLogin_ = nullptr;
  wxRadioButton* credentials_ = nullptr;
  ICheckBox* exchange_ = nullptr;
  // What the fields hold while they are editable: the stored credentials
  // at first, then what the user typed. A field that is not editable shows
  // nothing, and gets its text back when it is editable again.
  std::wstring userText_;
  std::wstring passwordText_;
  bool editable_ = false;
};

}  // namespace gui
