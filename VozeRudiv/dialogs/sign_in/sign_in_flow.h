#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/weak_ptr.hpp>

#include "dialogs/sign_in/activation_dialog.h"

namespace mdl {
class IOneShotTimer;
class ITimerSource;
class ISettingsManager;
class IUserAccount;
}  // namespace mdl

namespace gui {

// The program's sign-in around the sign-in dialog: at start-up the dialog
// when the program cannot sign in on its own, and the way back to it after
// a logout. The dialog runs modally, without a parent, titled "Activation".
// GUI thread.
class SignInFlow {
 public:
  // What the flow asks of the program.
  struct Hooks {
    // Hides and closes the main window (and with it its dialogs).
    std::function<void()> closeMainWindow;
    // Shows the main window of the view named as "/general/view" names it.
    std::function<void(const std::wstring& view)> startMainWindow;
    // Ends the program.
    std::function<void()> exit;
  };

  SignInFlow(const ActivationDialog::Services& services, const boost::weak_ptr<mdl::IUserAccount>& account,
             Hooks hooks, mdl::ITimerSource& timers);
  ~SignInFlow();

  // Runs the dialog when start-up must ask the user (signin::NeedsSignInDialog);
  // false when the user closed it: the program then quits. Otherwise the
  // account signs in with what is stored, and true.
  bool SignInAtStartUp();

  // The logout command: signs the user out, clears the stored credentials,
  // closes the main window and shows the dialog a second later. After OK the
  // main window comes back and the account signs in; a closed dialog ends
  // the program.
  void Logout();
  bool IsLogoutPending() const { return pending_ != nullptr; }
  // The program ends: the dialog of a logout does not come.
  void DropPending() { pending_.reset(); }

 private:
  int RunDialog();
  void ShowDialogAfterLogout();

  const ActivationDialog::Services services_;
  const boost::weak_ptr<mdl::IUserAccount> account_;
  const Hooks hooks_;
  mdl::ITimerSource& timers_;
  std::unique_ptr<mdl::IOneShotTimer> pending_;
};

// Writes the empty text to every stored credential but the user names and
// the instance id, removes the device's activation record and the entries of
// the older protection.
void ClearCredentials(mdl::ISettingsManager& settings);

}  // namespace gui
