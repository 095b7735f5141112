// The sign-in dialog's rules without a window: server addresses, what the
// fields keep, the info bar's looks and when start-up asks the user.
#include "dialogs/sign_in/sign_in_rules.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/account/sign_in_failure.h"
#include "engine/activation/activation_data.h"
#include "engine/settings/settings_batch.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/temp_dir.h"

namespace {

using gui::signin::AddressCheck;

struct AddressCase {
  const char* name;
  const wchar_t* typed;
  bool allowHttp;
  AddressCheck check;
  const wchar_t* address;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class ServerAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddress, IsReadAsTheUserMeantIt) {
  const AddressCase& c = GetParam();
  const auto normalized = gui::signin::NormalizeServerAddress(c.typed, c.allowHttp);
  EXPECT_EQ(normalized.check, c.check);
  EXPECT_EQ(normalized.address, c.address);
}

INSTANTIATE_TEST_SUITE_P(
    SignIn, ServerAddress,
    testing::Values(
        AddressCase{"bareHost", L"pbx.example.com", false, AddressCheck::valid, L"https://pbx.example.com"},
        AddressCase{"bareHostWithSlash", L"pbx.example.com/", false, AddressCheck::valid, L"https://pbx.example.com/"},
        AddressCase{"blanksAndSlash", L"  https://pbx.example.com/ \t", false, AddressCheck::valid, L"https://pbx.example.com"},
        // A host with a port is no scheme.
        AddressCase{"hostAndPort", L"pbx.example.com:8443", false, AddressCheck::valid, L"https://pbx.example.com:8443"},
        AddressCase{"localhostPortPath", L"localhost:8443/api", false, AddressCheck::valid, L"https://localhost:8443/api"},
        AddressCase{"schemePortPath", L"https://pbx.example.com:8443/base", false, AddressCheck::valid,
                    L"https://pbx.example.com:8443/base"},
        // Credentials in the address go nowhere.
        AddressCase{"userInfoDropped", L"https://alice:secret@pbx.example.com/x?y#z", false, AddressCheck::valid,
                    L"https://pbx.example.com/x?y#z"},
        AddressCase{"firstLine", L"pbx.example.com\nsecond line", false, AddressCheck::valid, L"https://pbx.example.com"},
        // Plain http only where the debug setting allows it.
        AddressCase{"plainHttpRefused", L"http://pbx.example.com/", false, AddressCheck::plainHttp, L""},
        AddressCase{"plainHttpAllowed", L"http://pbx.example.com/", true, AddressCheck::valid, L"http://pbx.example.com"},
        AddressCase{"otherScheme", L"ftp://pbx.example.com", true, AddressCheck::malformed, L""},
        AddressCase{"upperCaseScheme", L"HTTPS://pbx.example.com", false, AddressCheck::malformed, L""},
        AddressCase{"shortHost", L"ab", false, AddressCheck::malformed, L""},
        AddressCase{"schemeOnly", L"https://", false, AddressCheck::malformed, L""},
        AddressCase{"empty", L"", false, AddressCheck::malformed, L""}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(SignInFields, AddressesAndNamesLoseBlanksCodesKeepDigits) {
  struct Case {
    std::wstring (*clean)(const std::wstring&);
    const wchar_t* typed;
    const wchar_t* kept;
  } const cases[] = {
      {gui::signin::CleanLoginField, L"  alice\t@example.com ", L"alice@example.com"},
      {gui::signin::CleanLoginField, L"al ice", L"al ice"},  // typing a blank is refused by the key handler
      {gui::signin::CleanLoginField, L"alice\nbob", L"alice"},
      {gui::signin::CleanActivationField, L" +47 123\t45 678 ", L"+4712345678"},
      {gui::signin::CleanActivationCode, L"12a3 4+567", L"1234+5"},
      {gui::signin::CleanActivationCode, L"abc", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.clean(c.typed), c.kept) << c.typed;
  }
}

TEST(SignInInfo, CodesChooseTheirLookAndText) {
  const std::wstring general = gui::signin::InfoMessage(2);
  struct Case {
    int code;
    gui::signin::InfoLook look;
    std::wstring text;
  } const cases[] = {
      {0, gui::signin::InfoLook::neutral, L""},
      {4, gui::signin::InfoLook::failure, general},
      {5, gui::signin::InfoLook::failure, L"Wrong username or number."},
      {6, gui::signin::InfoLook::failure, L"Malformed server address."},
      {19, gui::signin::InfoLook::failure, general},
      {20, gui::signin::InfoLook::success, L"An activation code is sent to you. Check your messages."},
      {21, gui::signin::InfoLook::success, general},
      {-3, gui::signin::InfoLook::failure, general},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui::signin::InfoLookOf(c.code), c.look) << c.code;
    EXPECT_EQ(gui::signin::InfoMessage(c.code), c.text) << c.code;
  }
}

// Each failure says what happened; the server is named where the user must
// check its address or trust, and a reset is offered for a refused password
// only.
TEST(SignInInfo, FailuresSayWhatHappenedAndNameTheServer) {
  using mdl::SignInProblem;
  struct Case {
    SignInProblem problem;
    const wchar_t* host;
    const wchar_t* detail;
    const wchar_t* dialog;
    bool reset;
  } const cases[] = {
      {SignInProblem::WrongCredentials, L"pbx.test", L"HTTP 401", L"Wrong username or password.", true},
      {SignInProblem::ServerUnreachable, L"pbx.test:8443", L"the connection was refused",
       L"Cannot reach the server pbx.test:8443: the connection was refused. Check the server address and your "
       L"network connection.",
       false},
      {SignInProblem::ServerUnreachable, L"", L"",
       L"Cannot reach the server. Check the server address and your network connection.", false},
      {SignInProblem::CertificateNotTrusted, L"localhost:15062", L"the certificate's issuer is not trusted",
       L"The certificate of the server localhost:15062 is not trusted: the certificate's issuer is not trusted. "
       L"Check the server address, or ask your administrator.",
       false},
      {SignInProblem::ServerError, L"pbx.test", L"503 Service Unavailable",
       L"The server pbx.test could not sign you in (503 Service Unavailable). Please try again later.", false},
      {SignInProblem::ServerError, L"pbx.test", L"", L"The server pbx.test could not sign you in. Please try again later.",
       false},
      {SignInProblem::ConnectionLost, L"sip.test:5061", L"", L"The connection to the server sip.test:5061 was lost.",
       false},
      {SignInProblem::UserDisabled, L"pbx.test", L"403", L"Your account is disabled.", false},
      {SignInProblem::PasswordExpired, L"pbx.test", L"403", L"Your password has expired.", false},
      {SignInProblem::UnusableAnswer, L"pbx.test", L"",
       L"The server pbx.test returned an invalid configuration. The server address may be incorrect.", false},
  };
  for (const Case& c : cases) {
    mdl::SignInFailure failure;
    failure.problem = c.problem;
    failure.host = c.host;
    failure.detail = c.detail;
    const std::wstring label = mdl::DescribeSignInFailure(failure);
    EXPECT_EQ(gui::signin::SignInFailureText(failure), c.dialog) << label;
    EXPECT_EQ(gui::signin::OffersPasswordReset(failure), c.reset) << label;
  }
  EXPECT_EQ(std::wstring(gui::signin::InfoMessage(gui::signin::kInfoLoginFailed)).find(L"the the"),
            std::wstring::npos);
}

class StartUp : public testing::Test {
 protected:
  testsupport::TempDir dir_;
  mdl::SettingsManager settings_{mdl::SettingsLocation{dir_.Path() / "config.dat", dir_.Path() / "data"},
                                 boost::make_shared<mdl::UserKeySecurity>(dir_.Path() / "protection.key")};

  void Set(std::initializer_list<std::pair<const wchar_t*, std::wstring>> values) {
    mdl::SettingsBatch batch(settings_, true);
    for (const auto& [key, value] : values) batch.SetString(key, value);
  }
};

TEST_F(StartUp, AsksOnTheFirstStartAfterAFailureAndWithoutCredentials) {
  const std::wstring activation =
      mdl::SerializeActivationData({L"alice", L"ticket", L"https://pbx.example.com", L"example.com"});
  struct Case {
    const char* name;
    std::vector<std::pair<const wchar_t*, std::wstring>> values;
    bool asks;
  } const cases[] = {
      {"first start", {}, true},
      {"credentials stored",
       {{L"/general/first-time", L"0"}, {L"/server/address", L"https://pbx"}, {L"/server/user-name", L"alice"},
        {L"/server/user-pwd", L"pw"}},
       false},
      {"last sign-in failed",
       {{L"/general/first-time", L"0"}, {L"/general/last-login-attempt-successful", L"0"},
        {L"/server/address", L"https://pbx"}, {L"/server/user-name", L"alice"}, {L"/server/user-pwd", L"pw"}},
       true},
      {"no password",
       {{L"/general/first-time", L"0"}, {L"/server/address", L"https://pbx"}, {L"/server/user-name", L"alice"}},
       true},
      {"activated device", {{L"/general/first-time", L"0"}, {L"/server/device-activation-info", activation}}, false},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    mdl::SettingsManager settings(mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path() / "data"},
                                  boost::make_shared<mdl::UserKeySecurity>(dir.Path() / "protection.key"));
    {
      mdl::SettingsBatch batch(settings, true);
      for (const auto& [key, value] : c.values) batch.SetString(key, value);
    }
    EXPECT_EQ(gui::signin::NeedsSignInDialog(settings), c.asks) << c.name;
  }
}

TEST_F(StartUp, TheDialogStartsWithTheBrandedHostElseTheLastEnteredAddress) {
  EXPECT_EQ(gui::signin::DialogServerAddress(settings_, L""), L"");
  Set({{L"/server/address", L"https://account.example.com"}});
  EXPECT_EQ(gui::signin::DialogServerAddress(settings_, L""), L"https://account.example.com");
  Set({{L"/activationdlg/server/address", L"https://typed.example.com"}});
  EXPECT_EQ(gui::signin::DialogServerAddress(settings_, L""), L"https://typed.example.com");
  EXPECT_EQ(gui::signin::DialogServerAddress(settings_, L"https://brand.example.com"), L"https://brand.example.com");
}

}  // namespace
