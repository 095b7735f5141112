/*
 * Fetches a configuration document over HTTP from the fake server and reads it with
 * RemoteSettings, to show that the request, the server's access check and the reader fit together.
 * Fetch runs one request on the event loop until a callback has set the status, then leaves the
 * body in the fixture for the test to parse.
 */
#include <gtest/gtest.h>

#include <string>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

// The fake server hands out a configuration document as the real one does
// at sign-in: to a ticket or to the user's credentials.
class ConfigurationDocumentFetchTest : public ::testing::Test {
 protected:
  ConfigurationDocumentFetchTest() {
    server_.SetState(
        R"({"configuration": {"tickets": ["ACT"], "passwords": {"asa": "pw"}, "document": )"
        R"("<?xml version=\"1.0\"?><user-info><user-settings><display-name>\u00c5sa</display-name>)"
        R"(</user-settings><configuration-expires>3600</configuration-expires></user-info>"}})");
  }

  // The status of a GET of the document, and the body in `document_`.
  long Fetch(const std::string& query, const std::wstring& user, const std::wstring& password) {
    // No HTTP status is negative, so -1 marks a request still under way. Both callbacks write the
    // status, and the loop ends on success and on failure alike.
    long status = -1;
    const auto request = boost::make_shared<mdl::MemHttpRequest>(
        http_, brisol::Utf8ToWide(server_.Url("/vozerudiv/userinfo.xml" + query)), user, password,
        [&status](long code) { status = code; }, [&status](int, long code) { status = code; });
    request->Get();
    EXPECT_TRUE(testsupport::RunLoopUntil([&status] { return status != -1; }));
    // Read only after the loop has ended; before that the answer may be incomplete.
    document_ = request->GetResponse();
    return status;
  }

  // Declared before the server, which is given its path at construction and is destroyed first.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  std::string document_;
};

TEST_F(ConfigurationDocumentFetchTest, DocumentIsHandedToATicketOrToTheUsersCredentials) {
  ASSERT_EQ(Fetch("?version=1&t=ACT", L"", L""), 200);
  const mdl::RemoteSettings byTicket(document_);
  EXPECT_EQ(byTicket.GetDisplayName(), L"\u00C5sa");
  EXPECT_EQ(byTicket.GetConfigurationExpires(0), 3600);

  ASSERT_EQ(Fetch("?version=1", L"asa", L"pw"), 200);
  EXPECT_EQ(mdl::RemoteSettings(document_).GetDisplayName(), L"\u00C5sa");

  // A wrong password and an unknown ticket are refused with the same status.
  EXPECT_EQ(Fetch("?version=1", L"asa", L"wrong"), 401);
  EXPECT_EQ(Fetch("?version=1&t=OTHER", L"", L""), 401);
}

}  // namespace
