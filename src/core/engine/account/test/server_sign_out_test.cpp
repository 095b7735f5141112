#include "engine/account/server_sign_out.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../../../brisolutils/test/log_capture.h"
#include "engine/http/test/http_test_support.h"

namespace {

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class ServerSignOutTest : public httptest::HttpFixture, public ::testing::Test {
 protected:
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
};

// Real answers of the fake server, as the completion notice of each request
// carries them to the account.
TEST_F(ServerSignOutTest, OnlyA403OfTheAccountsOwnServerSignsOut) {
  const std::string own = server_.Url("");
  const std::string ownWithoutScheme = own.substr(own.find("://") + 3);
  struct Case {
    const char* name;
    testsupport::FakeAnswer answer;
    std::string serverAddress;
    bool passwordDateExpired;
    std::optional<mdl::ServerSignOut> expected;
  };
  const Case cases[] = {
      {"a 199 first, then 701",
       testsupport::FakeAnswer(403).Header("Warning", "199 srv0 \"just so\"").Header("Warning", "701 srv1 \"disabled\""),
       own, false, mdl::ServerSignOut{mdl::SignOutUserDisabled, L"701", L"srv1", L"\"disabled\""}},
      {"702 with a text of two words", testsupport::FakeAnswer(403).Header("Warning", "702 srv1 \"two words\""), own,
       false, mdl::ServerSignOut{mdl::SignOutPasswordExpired, L"702", L"srv1", L"\"two words\""}},
      {"no warning, the password past its date", testsupport::FakeAnswer(403), own, true,
       mdl::ServerSignOut{mdl::SignOutPasswordExpired, L"", L"", L""}},
      {"no warning, the password in date", testsupport::FakeAnswer(403), own, false, std::nullopt},
      {"a 401 with 701", testsupport::FakeAnswer(401).Header("Warning", "701 srv1 \"disabled\""), own, true,
       std::nullopt},
      {"another server's 403 with 701", testsupport::FakeAnswer(403).Header("Warning", "701 srv1 \"disabled\""),
       "https://pbx.example.com", true, std::nullopt},
      {"the own server named without a scheme",
       testsupport::FakeAnswer(403).Header("Warning", "701 srv1 \"disabled\""), ownWithoutScheme, false,
       mdl::ServerSignOut{mdl::SignOutUserDisabled, L"701", L"srv1", L"\"disabled\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeAnswer answer = c.answer;
    answer.Header("Set-Cookie", "session=cookie-secret");
    server_.Script("GET", "/api/contacts", answer);
    httptest::Outcome outcome;
    const std::size_t before = completed_.Payloads().size();
    const mdl::HttpRequestPtr request = Request(server_.Url("/api/contacts"), outcome);
    request->Get();
    ASSERT_TRUE(Wait(outcome));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return completed_.Payloads().size() > before; }));

    testsupport::LogCapture capture;
    const auto signOut = mdl::ServerSignOutOf(completed_.Payloads().back(), httptest::Wide(c.serverAddress),
                                              c.passwordDateExpired);
    ASSERT_EQ(signOut.has_value(), c.expected.has_value());
    if (signOut) {
      EXPECT_EQ(signOut->reason, c.expected->reason);
      EXPECT_EQ(signOut->warningCode, c.expected->warningCode);
      EXPECT_EQ(signOut->warningHost, c.expected->warningHost);
      EXPECT_EQ(signOut->warningText, c.expected->warningText);
    }
    const auto lines = capture.Lines();
    EXPECT_FALSE(AnyLineHas(lines, "cookie-secret"));
    EXPECT_EQ(AnyLineHas(lines, "Detected sign out condition"), signOut && !signOut->warningCode.empty());
  }
}

}  // namespace
