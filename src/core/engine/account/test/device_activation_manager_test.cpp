#include "engine/account/device_activation_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "engine/cert_store.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testsupport::FakeAnswer;
typedef mdl::IDeviceActivationManager Manager;
typedef std::tuple<Manager::Status, long, long> Emission;

const mdl::ActivationData kRecord{L"+4712345678", L"ACT-t0k+n/=", L"https://pbx.example.org", L"example.org"};

// Emissions of both signals of a manager.
class Listener {
 public:
  explicit Listener(Manager& manager)
      : code_(manager.ConnectCodeRequestStatus([this](Manager& m, Manager::Status status, long response, long curl) {
          codeRequest.emplace_back(status, response, curl);
          statusSeen.push_back(m.GetCodeRequestStatus());
        })),
        activation_(manager.ConnectActivationStatus([this](Manager& m, Manager::Status status, long response, long curl) {
          activation.emplace_back(status, response, curl);
          statusSeen.push_back(m.GetActivationStatus());
        })) {}

  std::vector<Emission> codeRequest;
  std::vector<Emission> activation;
  // The manager's status as each listener saw it.
  std::vector<Manager::Status> statusSeen;

 private:
  Manager::StatusSignal::Connection code_;
  Manager::StatusSignal::Connection activation_;
};

class DeviceActivationManagerTest : public ::testing::Test {
 protected:
  DeviceActivationManagerTest() {
    server_.SetState(R"({"activation": {"users": {"+4712345678": {"code": "12 34&5", "password": "p\u00e4ss+w=rd",
        "record": {"userId": "+4712345678", "ticket": "ACT-t0k+n/=", "baseUrl": "https://pbx.example.org",
                   "domain": "example.org"}}}}})");
  }

  // The plain server's address with a scheme in capitals and a closing "/".
  std::wstring Address() const { return L"HTTP://127.0.0.1:" + std::to_wstring(server_.Port()) + L"/"; }

  bool WaitForActivation(std::size_t emissions = 2) {
    return testsupport::RunLoopUntil([&] { return listener_.activation.size() >= emissions; });
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  std::unique_ptr<mdl::DeviceActivationManager> manager_ = std::make_unique<mdl::DeviceActivationManager>(http_);
  Listener listener_{*manager_};
};

TEST_F(DeviceActivationManagerTest, ActivationWithACodeGivesTheRecord) {
  manager_->Activate(Address(), L"+4712345678", L"<3f2a-91>", L"VOZERUDIV", L"12 34&5", false);
  EXPECT_EQ(manager_->GetActivationStatus(), Manager::InProgress);
  ASSERT_TRUE(WaitForActivation());
  EXPECT_THAT(listener_.activation,
              ElementsAre(Emission{Manager::InProgress, 0, 0}, Emission{Manager::Completed, 200, 0}));
  EXPECT_THAT(listener_.statusSeen, ElementsAre(Manager::InProgress, Manager::Completed));
  EXPECT_EQ(manager_->GetActivationStatus(), Manager::Idle);
  EXPECT_TRUE(manager_->HasActivationData());
  EXPECT_EQ(manager_->GetActivationData(), kRecord);

  const auto requests = server_.RequestsTo("/api/device/activation");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].query, "uid=%2B4712345678&instanceId=%3C3f2a-91%3E&deviceType=VOZERUDIV&activationCode=12%2034%265");
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
  EXPECT_TRUE(listener_.codeRequest.empty());
}

TEST_F(DeviceActivationManagerTest, ActivationWithThePasswordGoesToBasicAndAnAddressWithoutSchemeToHttps) {
  testsupport::TestPki pki(temp_.Path() / "pki");
  boost::filesystem::create_directories(temp_.Path() / "tls");
  testsupport::FakeServer tlsServer(temp_.Path() / "tls",
                                    testsupport::FakeServer::Tls{pki.ServerCert(), pki.ServerKey()});
  tlsServer.SetState(R"({"activation": {"users": {"anna": {"password": "p\u00e4ss+w=rd"}}}})");
  mdl::CertStore unchecked((temp_.Path() / "certs").wstring(), false);
  const auto https = boost::make_shared<mdl::HttpManager>(&unchecked, "VozeRudiv-test/1.0");
  mdl::DeviceActivationManager manager(https);
  Listener listener(manager);

  manager.Activate(L"127.0.0.1:" + std::to_wstring(tlsServer.Port()), L"anna", L"i", L"VOZERUDIV",
                   L"p\u00e4ss+w=rd", true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return listener.activation.size() == 2; }));
  EXPECT_EQ(listener.activation[1], (Emission{Manager::Completed, 200, 0}));
  EXPECT_EQ(manager.GetActivationData(), (mdl::ActivationData{L"anna", L"activation-ticket-anna",
                                                               L"https://pbx.example.org", L"example.org"}));
  const auto requests = tlsServer.RequestsTo("/api/device/activation/basic");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].QueryValue("password"), "p%C3%A4ss%2Bw%3Drd");
  EXPECT_FALSE(requests[0].QueryValue("activationCode"));
}

TEST_F(DeviceActivationManagerTest, OnlyAnAnswerWithATicketActivates) {
  struct Row {
    const char* what;
    std::wstring secret;
    std::optional<FakeAnswer> answer;  // none: the endpoint's own
    long responseCode;
  };
  const Row rows[] = {
      {"wrong code", L"000000", std::nullopt, 401},
      {"record without domain",
       L"12 34&5",
       FakeAnswer(200).Json(R"({"userId": "u", "ticket": "T", "baseUrl": "https://b"})"),
       200},
      {"record with an empty ticket",
       L"12 34&5",
       FakeAnswer(200).Json(R"({"userId": "u", "ticket": "", "baseUrl": "https://b", "domain": "d"})"),
       200},
      {"no record at all", L"12 34&5", FakeAnswer(204), 204},
      {"created, not JSON", L"12 34&5", FakeAnswer(201, "activated"), 201},
      {"nested deeper than JSON is read",
       L"12 34&5",
       FakeAnswer(200).Json(std::string(1001, '[') + std::string(1001, ']')),
       200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each after a good activation: a failed one leaves no record behind.
    server_.Reset();
    server_.SetState(R"({"activation": {"users": {"+4712345678": {"code": "12 34&5"}}}})");
    std::size_t before = listener_.activation.size();
    manager_->Activate(Address(), L"+4712345678", L"i", L"VOZERUDIV", L"12 34&5", false);
    ASSERT_TRUE(WaitForActivation(before + 2));
    ASSERT_TRUE(manager_->HasActivationData());

    if (row.answer) server_.Script("POST", "/api/device/activation", *row.answer);
    before = listener_.activation.size();
    manager_->Activate(Address(), L"+4712345678", L"i", L"VOZERUDIV", row.secret, false);
    ASSERT_TRUE(WaitForActivation(before + 2));
    EXPECT_EQ(listener_.activation.back(), (Emission{Manager::Completed, row.responseCode, 0}));
    EXPECT_FALSE(manager_->HasActivationData());
    EXPECT_EQ(manager_->GetActivationData(), mdl::ActivationData());
  }
}

TEST_F(DeviceActivationManagerTest, LogsOnItsOwnChannelAndNeverTheTicket) {
  testsupport::LogCapture log;
  manager_->Activate(Address(), L"+4712345678", L"i", L"VOZERUDIV", L"12 34&5", false);
  ASSERT_TRUE(WaitForActivation());
  manager_->RequestActivationCode(Address(), L"+4712345678", L"i", L"VOZERUDIV");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return listener_.codeRequest.size() == 2; }));
  std::size_t own = 0;
  for (const std::string& line : log.Lines()) {
    if (line.find("DeviceActivationManager::") != std::string::npos) {
      ++own;
      EXPECT_THAT(line, HasSubstr("|deviceactivmgr|"));
    }
    EXPECT_THAT(line, Not(HasSubstr("ACT-t0k"))) << "the ticket";
  }
  EXPECT_EQ(own, 2u);
}

TEST_F(DeviceActivationManagerTest, AServerOutOfReachCompletesWithTheTransferCode) {
  manager_->Activate(L"http://127.0.0.1:" + std::to_wstring(testsupport::FreeTcpPort()), L"u", L"i", L"VOZERUDIV",
                     L"1", false);
  ASSERT_TRUE(WaitForActivation());
  EXPECT_EQ(std::get<0>(listener_.activation[1]), Manager::Completed);
  EXPECT_EQ(std::get<1>(listener_.activation[1]), 0);
  EXPECT_NE(std::get<2>(listener_.activation[1]), 0);
  EXPECT_FALSE(manager_->HasActivationData());
}

TEST_F(DeviceActivationManagerTest, CodeRequestIsAGetTellingItsOutcomeByItsStatus) {
  manager_->RequestActivationCode(Address(), L"+4712345678", L"inst", L"VOZERUDIV");
  EXPECT_EQ(manager_->GetCodeRequestStatus(), Manager::InProgress);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return listener_.codeRequest.size() == 2; }));
  EXPECT_THAT(listener_.codeRequest,
              ElementsAre(Emission{Manager::InProgress, 0, 0}, Emission{Manager::Completed, 200, 0}));
  EXPECT_EQ(manager_->GetCodeRequestStatus(), Manager::Idle);

  manager_->RequestActivationCode(Address(), L"nobody", L"inst", L"VOZERUDIV");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return listener_.codeRequest.size() == 4; }));
  EXPECT_EQ(listener_.codeRequest[3], (Emission{Manager::Completed, 404, 0}));

  const auto requests = server_.RequestsTo("/api/device/activation");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "uid=%2B4712345678&instanceId=inst&deviceType=VOZERUDIV");
  EXPECT_TRUE(listener_.activation.empty());
  EXPECT_FALSE(manager_->HasActivationData());
}

TEST_F(DeviceActivationManagerTest, RepeatsWhileUnderWayAreIgnoredAndCancelsReportNothing) {
  server_.Script("*", "/api/device/activation", FakeAnswer(200).Delay(300));
  manager_->RequestActivationCode(Address(), L"+4712345678", L"i", L"VOZERUDIV");
  manager_->RequestActivationCode(Address(), L"+4712345678", L"i", L"VOZERUDIV");
  manager_->Activate(Address(), L"+4712345678", L"i", L"VOZERUDIV", L"12 34&5", false);
  manager_->Activate(Address(), L"+4712345678", L"i", L"VOZERUDIV", L"12 34&5", false);
  EXPECT_EQ(listener_.codeRequest.size(), 1u);
  EXPECT_EQ(listener_.activation.size(), 1u);
  // Both are under way; the server sees them one after the other.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server_.Requests().size() == 1; }));
  // The waiting one first: cancelling the one in flight hands the queue's
  // turn to the next, which would reach the server before its own cancel.
  manager_->CancelActivation();
  manager_->CancelCodeRequest();
  EXPECT_EQ(manager_->GetCodeRequestStatus(), Manager::Idle);
  EXPECT_EQ(manager_->GetActivationStatus(), Manager::Idle);
  testsupport::RunLoopFor(500ms);
  EXPECT_EQ(listener_.codeRequest.size(), 1u);
  EXPECT_EQ(listener_.activation.size(), 1u);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(DeviceActivationManagerTest, AListenerMayDestroyTheManagerOnTheAnswer) {
  bool destroyed = false;
  const auto connection = manager_->ConnectActivationStatus([&](Manager&, Manager::Status status, long, long) {
    if (status == Manager::Completed) {
      manager_.reset();
      destroyed = true;
    }
  });
  manager_->Activate(Address(), L"+4712345678", L"i", L"VOZERUDIV", L"12 34&5", false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return destroyed; }));
  testsupport::RunLoopFor(50ms);
}

}  // namespace

namespace {

// A server that does not answer ends the request after the manager's
// bound, as a failure (curl's time-out), never after the HTTP layer's two
// minutes: the sign-in that waits for it goes on to its retry.
TEST(DeviceActivationTimeoutTest, AServerThatDoesNotAnswerFailsTheRequestInTime) {
  EXPECT_LE(mdl::DeviceActivationManager::kRequestTimeoutSeconds, 10);
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  server.Script("*", "/api/device/activation", FakeAnswer(200).Delay(4000));
  server.Script("*", "/api/device/activation/basic", FakeAnswer(200).Delay(4000));
  const boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  mdl::DeviceActivationManager manager(http, 1);
  Listener listener(manager);
  const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(server.Port());
  manager.RequestActivationCode(address, L"alice", L"inst", L"VOZERUDIV");
  manager.Activate(address, L"alice", L"inst", L"VOZERUDIV", L"secret", true);
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return listener.codeRequest.size() == 2 && listener.activation.size() == 2; }, 8s));
  EXPECT_EQ(listener.codeRequest[1], (Emission{Manager::Completed, 0, 28}));  // CURLE_OPERATION_TIMEDOUT
  EXPECT_EQ(listener.activation[1], (Emission{Manager::Completed, 0, 28}));
}

}  // namespace
