/*
 * Runs a vCard fetcher against a scripted local server and checks what it reports. A fetch starts,
 * the GLib loop turns until the fetched signal brings a status, and the card is then read from the
 * fetcher itself. The fixture's account takes its user name, password and server address from one
 * settings map, which the second test rewrites between cases to see when credentials go out.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "contact_rig.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "sip_manager/xml/xml_exceptions.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeAnswer;

class VcardFetcherTest : public ::testing::Test {
 protected:
  VcardFetcherTest() { settings_.values[L"/server/user-name"] = L"alice"; }

  // The status the fetched signal reported, and the fetcher.
  std::pair<long, std::unique_ptr<mdl::HttpVcardFetcher>> Fetch(const std::string& path) {
    auto fetcher = std::make_unique<mdl::HttpVcardFetcher>(account_, brisol::Utf8ToWide(server_.Url(path)));
    long status = -1;
    // Counted apart from the status, so that a second report with the same code would still show.
    int reports = 0;
    const auto connection = fetcher->ConnectOnFetched([&](long code) {
      status = code;
      ++reports;
    });
    fetcher->Start();
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return reports > 0; }));
    EXPECT_EQ(reports, 1);
    return {status, std::move(fetcher)};
  }

  // Members are built in this order and destroyed in reverse: the server needs the directory, the
  // engine the HTTP manager, and the account both the engine and the settings.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "tests");
  httptest::FakeEngine engine_{http_};
  contacttest::Settings settings_;
  contacttest::Account account_{engine_, settings_};
};

TEST_F(VcardFetcherTest, AnAnsweredCardIsReadAndAFailureIsOnlyItsStatus) {
  server_.Script("GET", "/vozerudiv/getvcard",
                 {FakeAnswer(200,
                             "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                             "xmlns:vCard=\"http://www.w3.org/2001/vcard-rdf/3.0#\"><rdf:Description>"
                             "<vCard:FN>Bob Sandbox</vCard:FN></rdf:Description></rdf:RDF>"),
                  FakeAnswer(404, "no such card"), FakeAnswer(200, "<rdf:RDF><unclosed")});

  auto [status, fetcher] = Fetch("/vozerudiv/getvcard?id=bob@example.org");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(fetcher->ContactInfo()->displayName, L"Bob Sandbox");
  EXPECT_EQ(server_.RequestsTo("/vozerudiv/getvcard").at(0).QueryValue("id"), "bob@example.org");

  EXPECT_EQ(Fetch("/vozerudiv/getvcard?id=x").first, 404);

  // The status tells of the HTTP answer alone: broken XML still reports 200, and the parse error
  // comes out only when the card is asked for.
  auto [malformed, broken] = Fetch("/vozerudiv/getvcard?id=y");
  EXPECT_EQ(malformed, 200);
  EXPECT_THROW(broken->ContactInfo(), XMLSAX::ParseException);
}

TEST_F(VcardFetcherTest, OnlyTheServersOwnCardsGetTheUsersCredentials) {
  settings_.values[L"/server/user-pwd"] = L"pw";
  struct Case {
    const char* what;
    std::string serverAddress;
    bool credentials;
  };
  const Case cases[] = {
      {"the server's own", server_.Url(""), true},
      {"another host", "https://pbx.example.org", false},
  };
  // Both cases fetch the same URL; only the configured server address differs, so it alone decides
  // whether the 401 is answered with credentials.
  for (const Case& c : cases) {
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(c.serverAddress);
    server_.Script("GET", "/card", {FakeAnswer(401).Header("WWW-Authenticate", "Basic realm=\"pbx\""),
                                    FakeAnswer(200, "<rdf:RDF/>")});
    // The server's record runs on across the cases: if the first made two requests, the second
    // looks from index 2 on.
    const std::size_t before = server_.RequestsTo("/card").size();
    auto fetcher = std::make_unique<mdl::HttpVcardFetcher>(account_, brisol::Utf8ToWide(server_.Url("/card")));
    long status = -1;
    const auto connection = fetcher->ConnectOnFetched([&status](long code) { status = code; });
    fetcher->Start();
    ASSERT_TRUE(testsupport::RunLoopUntil([&status] { return status != -1; })) << c.what;
    bool sent = false;
    const auto requests = server_.RequestsTo("/card");
    for (std::size_t i = before; i < requests.size(); ++i) sent = sent || requests[i].Header("Authorization");
    EXPECT_EQ(sent, c.credentials) << c.what;
    EXPECT_EQ(status, c.credentials ? 200 : 401) << c.what;
  }
}

}  // namespace
