// The sign-in as start-up runs it: the dialog in its modal loop, where the
// busy indicator turns and the server's answer arrives, then the account
// signing in with what the dialog stored, at kamailio.
#include <set>

#include <gtest/gtest.h>
#include <wx/button.h>

#include "account_rig.h"
#include "brisolutils/async_exec.h"
#include "engine/activation/activation_data.h"
#include "kamailio_peer.h"
#include "sign_in_rig.h"
#include "ui/controls/link_button.h"

namespace {

using namespace std::chrono_literals;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpUntil;

class StartUpSignIn : public testing::Test, public accounttest::AccountRig {
 protected:
  // The configuration document names kamailio as the domain's proxy; the
  // SIP password is the digest of "alice:127.0.0.1:" and kamailio's.
  void ServeConfiguration(int registrarPort) {
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name></user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" + std::to_string(registrarPort) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "</user-info>";
    signIn_.server_.SetState(R"({"configuration": {"tickets": ["T-alice"], "document": )" +
                             testsupport::JsonString(document) + "}}");
    // The activation answers late enough for the indicator to turn.
    const std::string record = R"({"userId": "alice", "ticket": "T-alice", "baseUrl": )" +
                               testsupport::JsonString(signIn_.server_.Url("")) + R"(, "domain": "127.0.0.1"})";
    signIn_.server_.Script("POST", "/api/device/activation/basic", testsupport::FakeAnswer(200).Json(record).Delay(400));
  }

  signintest::SignInRig signIn_{false, settings_};
};

TEST_F(StartUpSignIn, AnAcceptedPasswordInsideTheModalRunStoresTheRecordAndTheAccountSignsInAtKamailio) {
  sipfixture::KamailioPeer kamailio;
  ServeConfiguration(kamailio.TcpPort());
  const auto account = MakeAccount(mdl::UserAccountParts(), nullptr, true);
  gui::ActivationDialog::Services services = signIn_.Services();
  services.http = engine_->GetHttpManager();
  gui::ActivationDialog dialog(nullptr, "Activation", account, services);
  ASSERT_EQ(dialog.GetCurrentPage(), gui::ActivationDialog::kLoginPage);

  std::set<std::wstring> indicator;
  bool driven = false;
  // Looks at the indicator from inside the modal loop, as the user would.
  mdl::AsyncExec watch([&] { indicator.insert(dialog.GetIndicatorImage(gui::ActivationDialog::kLoginThrobber)); }, 5,
                       false);
  dialog.CallAfter([&] {
    driven = signintest::SignInRig::Type(*dialog.GetServerField(), brisol::WideToUtf8(signIn_.ServerUrl())) &&
             signintest::SignInRig::Type(*dialog.GetUserNameField(), "alice") &&
             signintest::SignInRig::Type(*dialog.GetPasswordField(), "  open sesame ");
    if (driven) ClickOn(*dialog.GetLoginButton());
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  ASSERT_TRUE(driven);

  // Several frames turned while the answer was under way.
  int frames = 0;
  for (int frame = 1; frame <= 12; ++frame) frames += indicator.count(L"throbber_small_" + std::to_wstring(frame) + L".png");
  EXPECT_GE(frames, 3);
  const auto requests = signIn_.server_.RequestsTo("/api/device/activation/basic");
  ASSERT_EQ(requests.size(), 1u);
  // Blanks and all, percent-encoded.
  EXPECT_EQ(requests[0].QueryValue("password"), "%20%20open%20sesame%20");
  EXPECT_EQ(requests[0].QueryValue("uid"), "alice");
  EXPECT_TRUE(settings_->HasActivationTicket());
  EXPECT_EQ(mdl::ParseActivationData(brisol::WideToUtf8(signIn_.Stored(L"/server/device-activation-info"))).ticket,
            L"T-alice");
  EXPECT_EQ(signIn_.Stored(L"/server/user-pwd"), L"");
  EXPECT_EQ(signIn_.Stored(L"/activationdlg/server/user-pwd"), L"");

  account->SignIn();
  ASSERT_TRUE(PumpUntil([&] { return account->IsSignedIn(); }, 20s)) << kamailio.Log();
  EXPECT_EQ(kamailio.Bindings("alice@127.0.0.1").size(), 1u) << kamailio.Log();
  account->SignOut(mdl::SignOutUserLogout);
  EXPECT_TRUE(PumpUntil([&] { return kamailio.Bindings("alice@127.0.0.1").empty(); }, 20s)) << kamailio.Log();
  int stopped = 0;
  const auto stoppedConnection = account->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  account->Stop();
  EXPECT_TRUE(PumpUntil([&] {
    timers_.Advance(0);
    return stopped > 0;
  }));
}

}  // namespace
