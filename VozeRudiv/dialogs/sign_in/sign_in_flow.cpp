#include "dialogs/sign_in/sign_in_flow.h"

#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "dialogs/sign_in/sign_in_rules.h"
#include "engine/account/iuser_account.h"
#include "engine/account/sign_out_reason.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"

namespace gui {

namespace {

constexpr unsigned kDialogAfterLogoutMs = 1000;
const wchar_t kDefaultView[] = L"Standard2";

// Every credential the store protects, but those the dialog fills in again
// (the user names) and the installation's own id.
const wchar_t* const kClearedOnLogout[] = {
    L"/engine/confData",
    L"/server/user-pwd",
    L"/server/exchange/user-name",
    L"/server/exchange/user-pwd",
    L"/activationdlg/server/user-pwd",
    L"/configuration/tickets/CALLS",
    L"/configuration/tickets/COMMUNICATION_LOG",
    L"/configuration/tickets/CONTACT",
    L"/configuration/tickets/DISTRIBUTION_GROUP",
    L"/configuration/tickets/EVENTCHANNEL",
    L"/configuration/tickets/QUEUE_STATS",
    L"/configuration/tickets/SMS",
    L"/configuration/tickets/USER",
    L"/configuration/tickets/PERSONAL_CONTACTS",
    L"/configuration/tickets/CALL_CONTROL",
    L"/configuration/tickets/INTERNAL_CALL_CONTROL",
    L"/configuration/tickets/REMOTE_CALL_CONTROL",
    L"/configuration/tickets/CALL_RECORDING",
    // The record stands in for the password: kept, it would sign the user
    // in again at the next start.
    L"/server/device-activation-info",
};

}  // namespace

SignInFlow::SignInFlow(const ActivationDialog::Services& services, const boost::weak_ptr<mdl::IUserAccount>& account,
                       Hooks hooks, mdl::ITimerSource& timers)
    : services_(services), account_(account), hooks_(std::move(hooks)), timers_(timers) {}

SignInFlow::~SignInFlow() = default;

int SignInFlow::RunDialog() {
  ActivationDialog dialog(nullptr, wxGetTranslation("Activation"), account_, services_);
  return dialog.ShowModal();
}

bool SignInFlow::SignInAtStartUp() {
  if (const wchar_t* reason = signin::SignInDialogReason(*services_.settings)) {
    BLOG_INFO(brisol::log_channel::general) << L"Show login dialog (" << reason << L")";
    if (RunDialog() != wxID_OK) {
      BLOG_INFO(brisol::log_channel::general) << L"Close login dialog -> Close Application";
      return false;
    }
    // Signed in once: from now on only missing credentials or a failed
    // sign-in bring the dialog back.
    services_.settings->SetString(L"/general/first-time", L"0");
  }
  if (const auto account = account_.lock()) account->SignIn();
  return true;
}

void SignInFlow::Logout() {
  BLOG_INFO(brisol::log_channel::general) << L"Logout";
  if (const auto account = account_.lock()) account->SignOut(mdl::SignOutUserLogout);
  ClearCredentials(*services_.settings);
  if (hooks_.closeMainWindow) hooks_.closeMainWindow();
  pending_ = timers_.StartOneShot(kDialogAfterLogoutMs, [this] { ShowDialogAfterLogout(); });
}

void SignInFlow::ShowDialogAfterLogout() {
  const std::unique_ptr<mdl::IOneShotTimer> expired = std::move(pending_);
  BLOG_INFO(brisol::log_channel::general) << L"Handle Activation dialog on Logout";
  if (RunDialog() != wxID_OK) {
    if (hooks_.exit) hooks_.exit();
    return;
  }
  std::wstring view = services_.settings->GetString(L"/general/view", kDefaultView);
  // A new user's view was emptied: theirs is the default one.
  if (view.empty()) view = kDefaultView;
  if (hooks_.startMainWindow) hooks_.startMainWindow(view);
  if (const auto account = account_.lock()) account->SignIn();
}

void ClearCredentials(mdl::ISettingsManager& settings) {
  {
    mdl::SettingsBatch batch(settings, true);
    for (const wchar_t* key : kClearedOnLogout) batch.SetString(key, L"");
  }
  settings.DeleteLegacyProtectedValues();
}

}  // namespace gui
