// The program's way through the sign-in dialog: at start-up, and back to it
// after a logout.
#include "dialogs/sign_in/sign_in_flow.h"

#include <functional>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/toplevel.h>

#include "engine/account/sign_out_reason.h"
#include "engine/activation/activation_data.h"
#include "engine/settings/settings_batch.h"
#include "fake_account.h"
#include "sign_in_rig.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;
using signintest::SignInRig;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpUntil;

// Both overrides only record the call and never reach FakeAccount, so a test can tell how often
// the flow signed in, and in which order and for what reasons it signed out.
class CountingAccount : public httptest::FakeAccount {
 public:
  using FakeAccount::FakeAccount;
  void SignIn() override { ++signIns; }
  void SignOut(const mdl::SignOutReason& reason) override { signOuts.push_back(static_cast<int>(reason)); }
  int signIns = 0;
  std::vector<int> signOuts;
};

// Searches wx's list of top-level windows, because the flow creates the dialog itself and hands
// out no pointer to it. A hidden dialog does not count, and null means none is on screen.
gui::ActivationDialog* OpenDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<gui::ActivationDialog*>(window); dialog != nullptr && dialog->IsShown()) {
      return dialog;
    }
  }
  return nullptr;
}

class SignInFlowTest : public testing::Test, public SignInRig {
 protected:
  // The hooks must be filled here, before a test passes them to its flow. They capture this and
  // only count or collect, so no main window is started or closed.
  SignInFlowTest() {
    hooks_.closeMainWindow = [this] { ++closed_; };
    hooks_.startMainWindow = [this](const std::wstring& view) { views_.push_back(view); };
    hooks_.exit = [this] { ++exits_; };
    server_.SetState(R"({"activation": {"users": {"alice": {"password": "secret"}}}})");
  }

  // What the user does once the dialog is up, run from inside its modal loop.
  void WhenTheDialogShows(std::function<void(gui::ActivationDialog&)> act) {
    // Queue this before the call that opens the dialog: that call blocks in the modal loop, and
    // the queued function runs from within it. It may run before the dialog is visible, hence the
    // wait. If none appears, act is skipped and acted_ becomes false.
    wxTheApp->CallAfter([this, act] {
      acted_ = PumpUntil([] { return OpenDialog() != nullptr; });
      if (acted_) act(*OpenDialog());
    });
  }
  // Returns right after the click, without waiting for the server's answer; the dialog's modal
  // loop, still running, deals with that.
  void SignInWithPassword(gui::ActivationDialog& dialog) {
    dialog.ShowPage(gui::ActivationDialog::kLoginPage);
    dialog.GetServerField()->SetValue(ServerUrl());
    dialog.GetUserNameField()->SetValue("alice");
    dialog.GetPasswordField()->SetValue("secret");
    ClickOn(*dialog.GetLoginButton());
  }

  // The engine and the settings must be declared before the account, which is built from them in
  // declaration order.
  httptest::FakeEngine engine_{http_};
  httptest::FakeSettings fakeSettings_;
  boost::shared_ptr<CountingAccount> account_ = boost::make_shared<CountingAccount>(engine_, fakeSettings_);
  testsupport::ManualTimerSource timers_;
  gui::SignInFlow::Hooks hooks_;
  int closed_ = 0;
  int exits_ = 0;
  // Keeps its value from one dialog to the next, so a test that expects no further dialog has to
  // reset it first.
  bool acted_ = false;
  std::vector<std::wstring> views_;
};

TEST_F(SignInFlowTest, AtStartUpTheDialogComesOnlyWhenTheProgramCannotSignInAlone) {
  gui::SignInFlow flow(Services(), account_, hooks_, timers_);
  WhenTheDialogShows([](gui::ActivationDialog& dialog) { dialog.Close(); });
  EXPECT_FALSE(flow.SignInAtStartUp());
  EXPECT_TRUE(acted_);
  EXPECT_EQ(account_->signIns, 0);

  WhenTheDialogShows([this](gui::ActivationDialog& dialog) { SignInWithPassword(dialog); });
  EXPECT_TRUE(flow.SignInAtStartUp());
  EXPECT_TRUE(acted_);
  EXPECT_EQ(account_->signIns, 1);
  EXPECT_EQ(Stored(L"/general/first-time"), L"0");

  // Activated now: the next start signs in without asking.
  acted_ = false;
  EXPECT_TRUE(flow.SignInAtStartUp());
  EXPECT_EQ(account_->signIns, 2);
  EXPECT_FALSE(acted_);
}

TEST_F(SignInFlowTest, LogoutClearsTheCredentialsAndASecondLaterSignsInAgainThroughTheDialog) {
  {
    // The inner scope ends the batch before the flow is created and the logout reads the settings.
    mdl::SettingsBatch batch(*settings_, true);
    batch.SetString(L"/general/first-time", L"0");
    batch.SetString(L"/server/address", ServerUrl());
    batch.SetString(L"/server/user-name", L"alice");
    batch.SetString(L"/activationdlg/server/user-name", L"alice");
    batch.SetString(L"/server/user-pwd", L"secret");
    batch.SetString(L"/server/exchange/user-name", L"alice@exchange");
    batch.SetString(L"/server/exchange/user-pwd", L"exchange secret");
    batch.SetString(L"/configuration/tickets/CALLS", L"calls ticket");
    batch.SetString(L"/engine/confData", L"cached document");
    batch.SetString(L"/general/view", L"Attendant");
    batch.SetString(L"/server/device-activation-info",
                    mdl::SerializeActivationData({L"alice", L"T", L"https://pbx.example.org", L"example.org"}));
  }
  // Read before the logout, to show below that clearing the credentials leaves this value alone.
  const std::wstring instance = Stored(L"/server/instance");
  gui::SignInFlow flow(Services(), account_, hooks_, timers_);
  flow.Logout();

  EXPECT_EQ(account_->signOuts, std::vector<int>{mdl::SignOutUserLogout});
  EXPECT_EQ(closed_, 1);
  // An absent key would read as "<missing>", so the empty string expected here means the logout
  // blanks these values.
  for (const wchar_t* key : {L"/server/user-pwd", L"/server/exchange/user-name", L"/server/exchange/user-pwd",
                             L"/configuration/tickets/CALLS", L"/engine/confData"}) {
    EXPECT_EQ(Stored(key), L"") << brisol::WideToUtf8(key);
  }
  EXPECT_FALSE(settings_->HasActivationTicket());
  EXPECT_EQ(Stored(L"/server/user-name"), L"alice");
  EXPECT_EQ(Stored(L"/server/instance"), instance);

  // The delay is 1000 ms: at 999 the logout is still pending without a dialog, and the single
  // millisecond added below completes it.
  timers_.Advance(999);
  EXPECT_EQ(OpenDialog(), nullptr);
  EXPECT_TRUE(flow.IsLogoutPending());
  // The user name is offered again, the password is not.
  WhenTheDialogShows([this](gui::ActivationDialog& dialog) {
    EXPECT_EQ(dialog.GetUserNameField()->GetValue(), "alice");
    EXPECT_EQ(dialog.GetPasswordField()->GetValue(), "");
    SignInWithPassword(dialog);
  });
  // The dialog runs inside this call, so the sign-in is over when it returns and the results can
  // be checked at once.
  timers_.Advance(1);
  EXPECT_TRUE(acted_);
  EXPECT_FALSE(flow.IsLogoutPending());
  // The view stored before the logout survives it and the same user's new sign-in, and reaches the
  // start hook.
  EXPECT_EQ(views_, std::vector<std::wstring>{L"Attendant"});
  EXPECT_EQ(account_->signIns, 1);
  EXPECT_EQ(exits_, 0);
  EXPECT_TRUE(settings_->HasActivationTicket());
}

TEST_F(SignInFlowTest, ClosingTheDialogAfterALogoutEndsTheProgram) {
  gui::SignInFlow flow(Services(), account_, hooks_, timers_);
  flow.Logout();
  WhenTheDialogShows([](gui::ActivationDialog& dialog) { dialog.Close(); });
  // Takes the whole delay in one step. Closing the dialog leads to the exit hook alone, with no
  // sign-in and no main window started.
  timers_.Advance(1000);
  EXPECT_TRUE(acted_);
  EXPECT_EQ(exits_, 1);
  EXPECT_TRUE(views_.empty());
  EXPECT_EQ(account_->signIns, 0);
}

}  // namespace
