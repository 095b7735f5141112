// The sign-in dialog driven by simulated input against the fake telephony
// server: what it shows, what it stores and how it ends.
#include <algorithm>
#include <cmath>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "dialogs/sign_in/sign_in_rules.h"
#include "engine/account/iuser_account.h"
#include "engine/activation/activation_data.h"
#include "engine/settings/settings_batch.h"
#include "fake_account.h"
#include "gui/screenshot.h"
#include "sign_in_rig.h"
#include "support/test_pki.h"
#include "ui/controls/link_button.h"

namespace {

using namespace std::chrono_literals;
using signintest::SignInRig;
using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpUntil;
using testsupport::gui::SaveScreenshot;

// The info bar's text as the user reads it: the lines its wrapping broke
// joined again.
std::string Shown(const wxStaticText& text) {
  std::string shown = text.GetLabel().ToStdString(wxConvUTF8);
  for (char& c : shown) {
    if (c == '\n') c = ' ';
  }
  return shown;
}

class SignInDialog : public testing::Test, public SignInRig {
 protected:
  // A living account: the dialog then asks the server.
  gui::ActivationDialog* Open() {
    dialog_ = new gui::ActivationDialog(nullptr, "Activation", account_, Services());
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*dialog_));
    return dialog_;
  }
  void TearDown() override {
    if (dialog_ != nullptr) dialog_->Destroy();
    testsupport::gui::PumpIdle();
  }

  void ServeUser(const std::string& uid, const std::string& password, const std::string& code = "123456") {
    server_.SetState(R"({"activation": {"users": {")" + uid + R"(": {"code": ")" + code + R"(", "password": )" +
                     testsupport::JsonString(password) + R"(, "record": {"userId": ")" + uid +
                     R"(", "ticket": "T-)" + uid + R"(", "baseUrl": "https://pbx.example.org", "domain": "example.org"}}}}})");
  }

  bool FillLogin(const std::string& user, const std::string& password) {
    return Type(*dialog_->GetServerField(), brisol::WideToUtf8(ServerUrl())) &&
           Type(*dialog_->GetUserNameField(), user) && Type(*dialog_->GetPasswordField(), password);
  }

  httptest::FakeEngine engine_{http_};
  httptest::FakeSettings fakeSettings_;
  boost::shared_ptr<mdl::IUserAccount> account_ = boost::make_shared<httptest::FakeAccount>(engine_, fakeSettings_);
  gui::ActivationDialog* dialog_ = nullptr;
};

// Typing to each field's minimum enables Login; one character fewer in any
// field disables it again.
TEST_F(SignInDialog, LoginIsEnabledExactlyAtTheFieldMinimums) {
  auto* dialog = Open();
  ASSERT_EQ(dialog->GetCurrentPage(), gui::ActivationDialog::kActivationPage);
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  wxButton& login = *dialog->GetLoginButton();
  ASSERT_TRUE(Type(*dialog->GetServerField(), "pbx.e"));
  ASSERT_TRUE(Type(*dialog->GetUserNameField(), "alic"));
  ASSERT_TRUE(Type(*dialog->GetPasswordField(), "secr"));
  EXPECT_FALSE(login.IsEnabled());
  ASSERT_TRUE(Type(*dialog->GetPasswordField(), "e"));
  EXPECT_TRUE(login.IsEnabled());
  for (wxTextCtrl* field : {dialog->GetServerField(), dialog->GetUserNameField(), dialog->GetPasswordField()}) {
    const wxString full = field->GetValue();
    ClickOn(*field);
    ASSERT_TRUE(PumpUntil([&] { return field->HasFocus(); }));
    field->SetInsertionPointEnd();
    PressKey(WXK_BACK);
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue().length() == full.length() - 1; })) << field->GetValue();
    EXPECT_FALSE(login.IsEnabled()) << full;
    ASSERT_TRUE(Type(*field, "x"));
    EXPECT_TRUE(login.IsEnabled()) << full;
  }
}

// Blanks never enter an address or a user name; a password keeps its own.
TEST_F(SignInDialog, AddressAndUserNameRefuseBlanksWhilePasswordsKeepThem) {
  auto* dialog = Open();
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  ASSERT_TRUE(Type(*dialog->GetUserNameField(), "al ice", "alice"));
  ASSERT_TRUE(Type(*dialog->GetPasswordField(), " open sesame "));
  // Pasted text with blanks at its ends and a tab.
  dialog->GetServerField()->WriteText(" \tpbx.example.com  ");
  EXPECT_EQ(dialog->GetServerField()->GetValue(), "pbx.example.com");
  dialog->GetPasswordField()->WriteText("\t");
  EXPECT_EQ(dialog->GetPasswordField()->GetValue(), " open sesame \t");
}

// A refused password: said so, Login enabled again, the reset link, the
// last attempt marked failed, and no password left stored (not even the one
// the dialog was filled with).
TEST_F(SignInDialog, ARefusedPasswordIsSaidOffersAResetAndIsNotLeftStored) {
  ServeUser("alice", "right password");
  {
    mdl::SettingsBatch batch(*settings_, true);
    batch.SetString(L"/activationdlg/server/user-pwd", L"stale password");
    batch.SetString(L"/server/user-pwd", L"stale password");
  }
  auto* dialog = Open();
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  EXPECT_EQ(dialog->GetPasswordField()->GetValue(), "stale password");
  dialog->GetPasswordField()->Clear();
  ASSERT_TRUE(FillLogin("alice", "wrong password"));
  ClickOn(*dialog->GetLoginButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() != 0; }, 10s));
  EXPECT_EQ(dialog->GetInfoCode(), gui::signin::kInfoSignInFailure);
  EXPECT_EQ(Shown(*dialog->GetInfoText()), "Wrong username or password.");
  EXPECT_EQ(server_.RequestsTo("/api/device/activation/basic").size(), 1u);
  EXPECT_TRUE(dialog->GetLoginButton()->IsEnabled());
  EXPECT_TRUE(dialog->GetResetPasswordLink()->IsShown());
  EXPECT_EQ(dialog->GetIndicatorImage(gui::ActivationDialog::kLoginThrobber), L"empty_20x20.png");
  EXPECT_EQ(Stored(L"/general/last-login-attempt-successful"), L"0");
  EXPECT_EQ(Stored(L"/server/user-pwd"), L"");
  EXPECT_EQ(Stored(L"/activationdlg/server/user-pwd"), L"");
  EXPECT_EQ(Stored(L"/server/user-name"), L"alice");
  EXPECT_TRUE(dialog->IsShown());
  SaveScreenshot(*dialog, "sign-in-login-info-2");
}

// Each way a sign-in fails is told apart, in the info bar, with the
// server's name where its address or its certificate is the problem; only
// refused credentials offer a password reset, and a reset offered for an
// earlier attempt goes when the next one fails otherwise.
TEST_F(SignInDialog, EachFailureSaysWhatHappenedAndOnlyRefusedCredentialsOfferAReset) {
  ServeUser("alice", "right password");
  testsupport::TestPki pki(dir_.Path() / "pki");
  boost::filesystem::create_directories(dir_.Path() / "tls");
  testsupport::FakeServer untrusted(dir_.Path() / "tls", testsupport::FakeServer::Tls{pki.ServerCert(), pki.ServerKey()});
  boost::filesystem::create_directories(dir_.Path() / "failing");
  testsupport::FakeServer failing(dir_.Path() / "failing");
  failing.Script("POST", "/api/device/activation/basic", testsupport::FakeAnswer(503));
  const std::string fakeHost = "127.0.0.1:" + std::to_string(server_.Port());
  const std::string untrustedHost = "127.0.0.1:" + std::to_string(untrusted.Port());
  const std::string failingHost = "127.0.0.1:" + std::to_string(failing.Port());
  const struct {
    const char* what;
    std::string address;
    const char* password;
    std::string said;
    bool reset;
  } cases[] = {
      {"wrong password", "http://" + fakeHost, "wrong password", "Wrong username or password.", true},
      // Port 9 (discard) has no listener on loopback.
      {"connection refused", "https://127.0.0.1:9", "right password",
       "Cannot reach the server 127.0.0.1:9: the connection was refused. Check the server address and your network "
       "connection.",
       false},
      {"certificate not trusted", "https://" + untrustedHost, "right password",
       "The certificate of the server " + untrustedHost +
           " is not trusted: the server's certificate could not be verified. Check the server address, or ask your "
           "administrator.",
       false},
      {"server error", "http://" + failingHost, "right password",
       "The server " + failingHost + " could not sign you in (HTTP 503). Please try again later.", false},
  };
  auto* dialog = Open();
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  ASSERT_TRUE(Type(*dialog->GetUserNameField(), "alice"));
  for (const auto& c : cases) {
    dialog->GetServerField()->SetValue(c.address);
    dialog->GetPasswordField()->SetValue(c.password);
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetLoginButton()->IsEnabled(); })) << c.what;
    ClickOn(*dialog->GetLoginButton());
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() != 0; }, 20s)) << c.what;
    EXPECT_EQ(dialog->GetInfoCode(), gui::signin::kInfoSignInFailure) << c.what;
    EXPECT_EQ(Shown(*dialog->GetInfoText()), c.said) << c.what;
    EXPECT_TRUE(dialog->GetInfoText()->IsShownOnScreen()) << c.what;
    EXPECT_EQ(dialog->GetResetPasswordLink()->IsShown(), c.reset) << c.what;
    EXPECT_TRUE(dialog->GetLoginButton()->IsEnabled()) << c.what;
    EXPECT_TRUE(dialog->IsShown()) << c.what;
    SaveScreenshot(*dialog, std::string("sign-in-failure-") + c.what);
    // The next attempt starts with an empty info bar.
    dialog->ShowInfo(gui::signin::kInfoNone);
  }
}

// A 2xx answer that brings no record with a ticket activates nothing: the
// dialog stays, says the server's answer is unusable and stores nothing.
TEST_F(SignInDialog, AnAcceptedAnswerWithoutATicketIsNoSignIn) {
  server_.Script("POST", "/api/device/activation/basic",
                 testsupport::FakeAnswer(200).Json(R"({"userId": "alice", "ticket": "", "baseUrl": "x", "domain": "y"})"));
  auto* dialog = Open();
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  ASSERT_TRUE(FillLogin("alice", "secret"));
  ClickOn(*dialog->GetLoginButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() != 0; }, 10s));
  EXPECT_EQ(dialog->GetInfoCode(), 3);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_FALSE(settings_->HasActivationTicket());
  EXPECT_TRUE(dialog->GetLoginButton()->IsEnabled());
}

// What no address can be: an unknown scheme, or plain http without the
// debug setting. Nothing is sent.
TEST_F(SignInDialog, AnUnusableAddressShowsItsInfoAndSendsNothing) {
  auto* dialog = Open();
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  ASSERT_TRUE(Type(*dialog->GetServerField(), "ftp://pbx.example.com"));
  ASSERT_TRUE(Type(*dialog->GetUserNameField(), "alice"));
  ASSERT_TRUE(Type(*dialog->GetPasswordField(), "secret"));
  ClickOn(*dialog->GetLoginButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() != 0; }));
  EXPECT_EQ(dialog->GetInfoCode(), 6);
  EXPECT_EQ(dialog->GetInfoText()->GetLabel(), "Malformed server address.");
  SaveScreenshot(*dialog, "sign-in-login-info-6");

  settings_->SetString(L"/debug/allow-http", L"0");
  dialog->GetServerField()->SetValue(ServerUrl());
  ClickOn(*dialog->GetLoginButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() == 14; }));
  EXPECT_TRUE(server_.RequestsTo("/api/device/activation/basic").empty());
  EXPECT_EQ(Stored(L"/server/user-pwd"), L"<missing>");
}

// An unknown number: "Wrong username or number.", the number emptied and
// the get-code button disabled until a new one is typed.
TEST_F(SignInDialog, ACodeRequestAnswered404ShowsInfo5) {
  ServeUser("+4712345678", "pw");
  auto* dialog = Open();
  ASSERT_TRUE(Type(*dialog->GetActivationServerField(), brisol::WideToUtf8(ServerUrl())));
  ASSERT_TRUE(Type(*dialog->GetMobileNumberField(), "+4799999999"));
  ASSERT_TRUE(dialog->GetGetCodeButton()->IsEnabled());
  ClickOn(*dialog->GetGetCodeButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() != 0; }, 10s));
  EXPECT_EQ(dialog->GetInfoCode(), 5);
  const auto requests = server_.RequestsTo("/api/device/activation");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].QueryValue("uid"), "%2B4799999999");
  EXPECT_EQ(requests[0].QueryValue("deviceType"), "VOZERUDIV");
  EXPECT_EQ(dialog->GetMobileNumberField()->GetValue(), "");
  EXPECT_FALSE(dialog->GetGetCodeButton()->IsEnabled());
  EXPECT_EQ(dialog->GetIndicatorImage(gui::ActivationDialog::kCodeRequestThrobber), L"empty_20x20.png");
}

// The activation page, the code state after the server sent a code, a code
// pasted with the middle button (the X selection: no paste event), and the
// activation that ends the dialog.
TEST_F(SignInDialog, ACodeSentLeadsToTheCodeStateAndItsActivationEndsTheDialog) {
  ServeUser("+4712345678", "pw", "123456");
  auto* dialog = Open();
  ASSERT_TRUE(Type(*dialog->GetActivationServerField(), brisol::WideToUtf8(ServerUrl())));
  ASSERT_TRUE(Type(*dialog->GetMobileNumberField(), "+47 1234 5678", "+4712345678"));
  SaveScreenshot(*dialog, "sign-in-activation-page");
  ClickOn(*dialog->GetGetCodeButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() != 0; }, 10s));
  ASSERT_EQ(dialog->GetInfoCode(), 20);
  EXPECT_TRUE(dialog->IsCodeRowShown());
  EXPECT_TRUE(dialog->GetActivateButton()->IsShown());
  EXPECT_FALSE(dialog->GetActivateButton()->IsEnabled());
  EXPECT_FALSE(dialog->GetGetCodeButton()->IsShown());
  EXPECT_FALSE(dialog->GetMobileNumberField()->IsEnabled());
  EXPECT_FALSE(dialog->GetActivationServerField()->IsEnabled());
  EXPECT_TRUE(dialog->GetResendLink()->IsShown());
  EXPECT_EQ(dialog->GetIndicatorImage(gui::ActivationDialog::kCodeRequestThrobber), L"ic_check_small.png");
  EXPECT_TRUE(dialog->IsServerCheckShown());
  SaveScreenshot(*dialog, "sign-in-code-state");

  // Letters never enter the code, however they arrive.
  wxTextCtrl& code = *dialog->GetActivationCodeField();
  ASSERT_TRUE(Type(code, "12a34", "1234"));
  EXPECT_FALSE(dialog->GetActivateButton()->IsEnabled());
  // Text selected elsewhere is the X selection a middle click pastes: on
  // GTK without a paste event.
  auto* source = new wxFrame(nullptr, wxID_ANY, "source", wxPoint(900, 40), wxSize(200, 80));
  auto* selected = new wxTextCtrl(source, wxID_ANY, "5x 6 7");
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*source));
  ClickOn(*selected);
  ASSERT_TRUE(PumpUntil([&] { return selected->HasFocus(); }));
  selected->SelectAll();
  testsupport::gui::PumpIdle();
  ClickOn(code, wxMOUSE_BTN_MIDDLE);
  ASSERT_TRUE(PumpUntil([&] { return code.GetValue().length() == 6; })) << code.GetValue();
  EXPECT_EQ(code.GetValue(), "123456");
  EXPECT_TRUE(dialog->GetActivateButton()->IsEnabled());

  ClickOn(*dialog->GetActivateButton());
  ASSERT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }, 10s)) << dialog->GetInfoCode();
  EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
  const auto activation = server_.RequestsTo("/api/device/activation");
  ASSERT_EQ(activation.size(), 2u);
  EXPECT_EQ(activation[1].method, "POST");
  EXPECT_EQ(activation[1].QueryValue("activationCode"), "123456");
  EXPECT_TRUE(settings_->HasActivationTicket());
  EXPECT_EQ(mdl::ParseActivationData(brisol::WideToUtf8(Stored(L"/server/device-activation-info"))).ticket,
            L"T-+4712345678");
}

// Relative luminance (0 to 1) of a colour as a red-green colour-blind
// (deuteranope) user sees it: the red and green primaries fold onto one
// axis (the linear-light simulation of Vienot, Brettel and Mollon).
double DeuteranopeLuminance(const wxColour& colour) {
  const auto linear = [](unsigned char channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double r = linear(colour.Red()), g = linear(colour.Green()), b = linear(colour.Blue());
  const double folded = 0.29275 * r + 0.70725 * g;
  return 0.2126 * folded + 0.7152 * folded + 0.0722 * (b - 0.02234 * r + 0.02234 * g);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The success message, on the screen: the text's ink against its bar keeps
// the 4.5:1 contrast of readable text for a red-green colour-blind user too
// (red on pale green had 3.8:1 for such a user).
TEST_F(SignInDialog, TheSuccessMessageReadsForARedGreenColourBlindUser) {
  auto* dialog = Open();
  dialog->ShowInfo(gui::signin::kInfoCodeSent);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoText()->IsShownOnScreen(); }));
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(wxString::FromUTF8(SaveScreenshot(*dialog, "sign-in-code-sent-info").string()),
                            wxBITMAP_TYPE_PNG));
  const double scale = testsupport::gui::ScreenScale(*dialog);
  const wxPoint origin = dialog->GetScreenPosition();
  const auto at = [&](const wxPoint& screen) {
    const wxPoint p(int((screen.x - origin.x) * scale), int((screen.y - origin.y) * scale));
    return wxColour(shot.GetRed(p.x, p.y), shot.GetGreen(p.x, p.y), shot.GetBlue(p.x, p.y));
  };
  const wxWindow& bar = *dialog->GetInfoText()->GetParent();
  const wxColour background = at(bar.GetScreenPosition() + wxPoint(bar.GetSize().x - 3, 2));
  const wxRect text = dialog->GetInfoText()->GetScreenRect();
  double darkest = DeuteranopeLuminance(background);
  for (int y = text.GetTop(); y <= text.GetBottom(); ++y) {
    for (int x = text.GetLeft(); x <= text.GetRight(); ++x) {
      darkest = std::min(darkest, DeuteranopeLuminance(at(wxPoint(x, y))));
    }
  }
  EXPECT_GE(Contrast(darkest, DeuteranopeLuminance(background)), 4.5)
      << "text on " << background.GetAsString(wxC2S_HTML_SYNTAX);
}

// Resend: back to the request state with the number kept and editable.
TEST_F(SignInDialog, ResendReturnsToTheRequestStateKeepingTheNumber) {
  ServeUser("+4712345678", "pw");
  auto* dialog = Open();
  ASSERT_TRUE(Type(*dialog->GetActivationServerField(), brisol::WideToUtf8(ServerUrl())));
  ASSERT_TRUE(Type(*dialog->GetMobileNumberField(), "+4712345678"));
  ClickOn(*dialog->GetGetCodeButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoCode() == 20; }, 10s));
  ASSERT_TRUE(Type(*dialog->GetActivationCodeField(), "123"));
  ClickOn(*dialog->GetResendLink());
  ASSERT_TRUE(PumpUntil([&] { return !dialog->IsCodeRowShown(); }));
  EXPECT_EQ(dialog->GetInfoCode(), 0);
  EXPECT_EQ(dialog->GetActivationCodeField()->GetValue(), "");
  EXPECT_EQ(dialog->GetMobileNumberField()->GetValue(), "+4712345678");
  EXPECT_TRUE(dialog->GetMobileNumberField()->IsEnabled());
  EXPECT_TRUE(dialog->GetGetCodeButton()->IsShown());
  EXPECT_FALSE(dialog->GetActivateButton()->IsShown());
}

// Tab and Shift+Tab walk the page's own order, skip what cannot take the
// focus (the disabled Login button, hidden links) and wrap around.
TEST_F(SignInDialog, TabWalksTheLoginPageInItsOrder) {
  auto* dialog = Open();
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  wxWindow* server = dialog->GetServerField();
  wxWindow* user = dialog->GetUserNameField();
  wxWindow* password = dialog->GetPasswordField();
  wxWindow* activateLink = dialog->GetActivateWithCodeLink();
  struct Step {
    wxWindow* from;
    bool forward;
    wxWindow* to;
  } const steps[] = {
      {server, true, user},
      {user, true, password},
      {password, true, activateLink},  // Login is disabled, the reset link hidden
      {user, false, server},
      {server, false, nullptr},  // back past the start: the help link
  };
  for (const Step& step : steps) {
    step.from->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return step.from->HasFocus(); }));
    PressKey(WXK_TAB, step.forward ? wxMOD_NONE : wxMOD_SHIFT);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != step.from; }));
    if (step.to != nullptr) {
      EXPECT_EQ(wxWindow::FindFocus(), step.to);
    } else {
      EXPECT_NE(dynamic_cast<gui::LinkButton*>(wxWindow::FindFocus()), nullptr);
      // and on from there to the first field again
      PressKey(WXK_TAB);
      EXPECT_TRUE(PumpUntil([&] { return server->HasFocus(); }));
    }
  }
}

// An address given on the command line after the dialog was built fills
// both address fields, which stay shown but can no longer be edited.
TEST_F(SignInDialog, ACommandLineHostFillsAndFixesBothAddressFields) {
  auto* dialog = Open();
  branding_->SetActivationHostOverride(L"https://brand.example.com");
  for (wxTextCtrl* field : {dialog->GetActivationServerField(), dialog->GetServerField()}) {
    EXPECT_EQ(field->GetValue(), "https://brand.example.com");
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_TRUE(dialog->IsFieldFilled(field));
  }
  EXPECT_TRUE(dialog->GetActivationServerField()->IsShown());
}

// Without a living account the login page stores what was typed and ends
// without asking the server.
TEST_F(SignInDialog, WithoutAnAccountLoginStoresTheCredentialsAndEnds) {
  account_.reset();
  auto* dialog = Open();
  ClickOn(*dialog->GetLoginWithPasswordLink());
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetCurrentPage() == gui::ActivationDialog::kLoginPage; }));
  ASSERT_TRUE(FillLogin("alice", " pass word"));
  ClickOn(*dialog->GetLoginButton());
  ASSERT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }));
  EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
  EXPECT_TRUE(server_.RequestsTo("/api/device/activation/basic").empty());
  EXPECT_EQ(Stored(L"/server/user-pwd"), L" pass word");
  EXPECT_EQ(Stored(L"/server/user-name"), L"alice");
  // A new user: the view and answer place of the last one go.
  EXPECT_EQ(Stored(L"/general/view"), L"");
}

}  // namespace
