#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>
#include <wx/dialog.h>

#include "brisolutils/signal.h"
#include "engine/account/idevice_activation_manager.h"

class AppSettings;
class wxBitmap;
class wxBoxSizer;
class wxButton;
class wxKeyEvent;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace mdl {
class AsyncExec;
class IHttpManager;
class ISettingsManager;
class IUserAccount;
struct SignInFailure;
}  // namespace mdl

namespace gui {

namespace signin {
enum class InfoLook;
}

class LinkButton;
class wxPanelTabEx;

// The window in which the user signs in: on the activation page with a
// one-time code the server sends to the user's phone, on the login page with
// server address, user name and password. Either way ends in a device
// activation at the server; its record is stored under
// "/server/device-activation-info" and the dialog ends with wxID_OK. Closing
// it ends with wxID_CANCEL and writes nothing. Shown at once when built; the
// caller runs it with ShowModal. GUI thread.
class ActivationDialog : public wxDialog {
 public:
  // What the dialog works with; all must outlive it.
  struct Services {
    mdl::ISettingsManager* settings = nullptr;
    AppSettings* branding = nullptr;
    // The engine's; the dialog's own activation manager keeps it weakly.
    boost::weak_ptr<mdl::IHttpManager> http;
  };

  enum ThrobberId { kCodeRequestThrobber = 0, kCodeActivationThrobber = 1, kLoginThrobber = 2 };
  enum Page { kActivationPage = 0, kLoginPage = 1 };

  // With the application's services (gui::GetAppServices).
  ActivationDialog(wxWindow* parent, const wxString& title, const boost::weak_ptr<mdl::IUserAccount>& account);
  ActivationDialog(wxWindow* parent, const wxString& title, const boost::weak_ptr<mdl::IUserAccount>& account,
                   const Services& services);
  ~ActivationDialog() override;

  Signal<void(ActivationDialog*)> destroyedSignal;

  void ShowPage(int page);
  void ShowInfo(int code);
  // A failed request in the user's words (info code kInfoSignInFailure).
  void ShowFailure(const mdl::SignInFailure& failure);
  int GetCurrentPage() const { return currentPage_; }
  int GetInfoCode() const { return infoCode_; }
  std::wstring GetServerAddress() const;
  bool IsFieldFilled(const wxWindow* field) const;
  bool IsPageFilled(int page) const;
  bool HasActivationHost() const;

  // The controls by their role, for the program's tests and for those who
  // fill the dialog in.
  wxTextCtrl* GetActivationServerField() const { return activationServer_; }
  wxTextCtrl* GetMobileNumberField() const { return mobile_; }
  wxTextCtrl* GetActivationCodeField() const { return code_; }
  wxTextCtrl* GetServerField() const { return server_; }
  wxTextCtrl* GetUserNameField() const { return user_; }
  wxTextCtrl* GetPasswordField() const { return password_; }
  wxButton* GetGetCodeButton() const { return getCode_; }
  wxButton* GetActivateButton() const { return activate_; }
  wxButton* GetLoginButton() const { return login_; }
  LinkButton* GetResendLink() const { return resendLink_; }
  LinkButton* GetLoginWithPasswordLink() const { return loginLink_; }
  LinkButton* GetResetPasswordLink() const { return resetLink_; }
  LinkButton* GetActivateWithCodeLink() const { return activateLink_; }
  wxStaticText* GetInfoText() const { return infoText_; }
  // The picture a busy indicator or check mark shows now.
  std::wstring GetIndicatorImage(int throbberId) const;
  bool IsCodeRowShown() const;
  bool IsServerCheckShown() const;

 private:
  void Build();
  void CreateInfoBar(wxBoxSizer* top);
  void CreateHeader(wxBoxSizer* top);
  void CreateVersionPanel(wxBoxSizer* column);
  void CreateActivationPage(wxBoxSizer* column);
  void CreateLoginPage(wxBoxSizer* column);
  // A link that empties the info bar and shows the page.
  void ConnectPageSwitch(LinkButton* link, int page);
  LinkButton* AddLink(wxPanel* page, wxBoxSizer* links, const wxString& label, bool first, bool activationPage);
  wxTextCtrl* AddField(wxPanel* page, wxWindowID id, const wxString& value, const wxString& hint,
                       const wxString& tooltip, long style, unsigned long maxLength);
  const wxBitmap& Image(const std::wstring& name) const;
  wxColour HintColour() const;

  void EnableWhenPageFilled(wxWindow* control, int page);
  void ShowRequestState();
  void ShowCodeState();
  void RefocusFields();
  // Lays the dialog and its pages out again and repaints it.
  void Relayout();
  void KeepOnScreen();
  void MoveFocusInActivationPage(wxWindow* from, bool forward);
  void MoveFocusInLoginPage(wxWindow* from, bool forward);
  void MoveFocus(const std::vector<wxWindow*>& list, wxWindow* from, bool forward);

  void StartThrobber(ThrobberId id);
  void StopThrobber(ThrobberId id);
  void OnThrobberTimer(ThrobberId id, int frame);
  void SetIndicator(ThrobberId id, const std::wstring& image);

  void OnActivate(wxActivateEvent& event);
  void OnLoginTextChanged(wxCommandEvent& event);
  void OnActivationTextChanged(wxCommandEvent& event);
  void OnCodeTextChanged(wxCommandEvent& event);
  void OnLoginKey(wxKeyEvent& event);
  void OnActivationKey(wxKeyEvent& event);
  void OnCodeKey(wxKeyEvent& event);
  void OnAppSettingChanged(const std::wstring& key);

  void OnGetCodeButton(wxCommandEvent& event);
  void OnActivateButton(wxCommandEvent& event);
  void OnLoginButton(wxCommandEvent& event);
  void OnPasswordEnter(wxCommandEvent& event);
  void OnResend();
  void OnHelp();
  void OnResetPassword();

  bool NormalizeServerAddress(const wxTextCtrl* field, std::wstring& out) const;
  bool CheckServerAddress(const wxTextCtrl* field);
  void RequestActivationCode();
  void SendActivation(bool withPassword);
  void Login();
  void ResetSettingOnUserChange(const std::wstring& userName);
  void StoreCredentials(const std::wstring& address, const std::wstring& userName, const std::wstring& password);
  void OnActivationCodeStatus(mdl::IDeviceActivationManager::Status status, long responseCode, long curlCode);
  void OnActivationStatus(mdl::IDeviceActivationManager& manager, mdl::IDeviceActivationManager::Status status,
                          long responseCode, long curlCode);
  // The failure of a request to the address in `field` that ended so.
  mdl::SignInFailure FailureOf(const wxTextCtrl* field, long responseCode, long curlCode) const;
  void ShowInfoText(signin::InfoLook look, const wxString& text);
  // EndModal when run modally, else hidden with the result.
  void Finish(int result);

  boost::weak_ptr<mdl::IUserAccount> account_;
  Services services_;
  boost::shared_ptr<mdl::IDeviceActivationManager> activation_;

  wxPanel* infoBar_ = nullptr;
  wxStaticBitmap* infoIcon_ = nullptr;
  wxStaticText* infoText_ = nullptr;
  wxPanel* versionPanel_ = nullptr;
  wxPanel* activationPage_ = nullptr;
  wxPanel* loginPage_ = nullptr;
  wxBoxSizer* activationForm_ = nullptr;
  wxBoxSizer* codeRow_ = nullptr;
  wxTextCtrl* activationServer_ = nullptr;
  wxTextCtrl* mobile_ = nullptr;
  wxTextCtrl* code_ = nullptr;
  wxPanelTabEx* serverCheck_ = nullptr;
  wxPanelTabEx* mobileCheck_ = nullptr;
  wxPanelTabEx* codeCheck_ = nullptr;
  wxButton* getCode_ = nullptr;
  wxButton* activate_ = nullptr;
  LinkButton* resendLink_ = nullptr;
  LinkButton* loginLink_ = nullptr;
  LinkButton* activationHelpLink_ = nullptr;
  wxTextCtrl* server_ = nullptr;
  wxTextCtrl* user_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxButton* login_ = nullptr;
  wxPanelTabEx* loginIndicator_ = nullptr;
  LinkButton* resetLink_ = nullptr;
  LinkButton* activateLink_ = nullptr;
  LinkButton* loginHelpLink_ = nullptr;

  mdl::IDeviceActivationManager::StatusSignal::Connection codeRequestConnection_;
  mdl::IDeviceActivationManager::StatusSignal::Connection activationConnection_;
  std::array<std::unique_ptr<mdl::AsyncExec>, 3> throbbers_;
  std::array<std::wstring, 3> indicatorImages_;
  std::vector<boost::signals2::scoped_connection> linkConnections_;
  boost::shared_ptr<boost::signals2::scoped_connection> brandingConnection_;
  int currentPage_ = kActivationPage;
  int infoCode_ = 0;
  std::vector<wxWindow*> activationTabs_;
  std::vector<wxWindow*> loginTabs_;
  std::map<const wxWindow*, std::pair<int, bool>> fieldStates_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
