// The control of a recording the server makes: the row's texts from a dialog
// list call's parameters or a CTI call's record, and the actions sent to the
// fake server's recording API with its 409 repeats.

#include "engine/recording/uca_recording_manager.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "support/doubles/cti_call_channel_double.h"

#include "../../http/test/fake_account.h"
#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "support/doubles/account_double.h"
#include "support/doubles/call_manager_double.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/cti_call_info.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace uca_test {

using namespace std::chrono_literals;
using mdl::UCARecordingManager;
using Params = mdl::IRemoteCallChannel::Params;

// A ticket that a query would split if it went in as it stands.
const wchar_t kTicket[] = L"ti&ck=et/1";

struct Account : httptest::FakeAccount {
  Account(mdl::IEngine& engine, mdl::ISettingsManager& settings) : httptest::FakeAccount(engine, settings) {
    remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        R"(<user-info xmlns="urn:brisol:user-info"><user-settings><user-id>ann</user-id></user-settings>)"
        R"(<sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>)");
    tickets.calls = kTicket;
  }
  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  doubles::TicketsDouble tickets;
};

mdl::RemoteId Party(const std::string& user) {
  return mdl::RemoteId(resip::NameAddr(resip::Data("<sip:" + user + "@example.org>")), false);
}

// A manager over a dialog-list call whose recording parameters the test sets.
struct Rig {
  explicit Rig(const std::string& serverBase = "http://127.0.0.1:9") {
    settings.values[L"/server/address"] = brisol::Utf8ToWide(serverBase);
    manager = std::make_unique<UCARecordingManager>(&account, timers);
    updated = manager->ConnectOnUpdated([this] { ++updates; });
    failed = manager->ConnectOnFailure([this] { ++failures; });
  }
  // Attaches the call with these parameters of the dialog's local side.
  void Attach(const Params& params) {
    call->localParams = params;
    manager->AttachRemoteCall(call);
  }
  void Update(const Params& params) {
    call->localParams = params;
    call->updated();
  }

  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "uca-test");
  httptest::FakeSettings settings;
  httptest::FakeEngine engine{http};
  Account account{engine, settings};
  testsupport::ManualTimerSource timers;
  boost::shared_ptr<doubles::RemoteCallDouble> call = boost::make_shared<doubles::RemoteCallDouble>(L"call-1");
  std::unique_ptr<UCARecordingManager> manager;
  int updates = 0;
  int failures = 0;
  UCARecordingManager::NotifySignal::Connection updated;
  UCARecordingManager::NotifySignal::Connection failed;
};

const std::wstring kAllowed = L"external-recording-allowed-actions";

struct Status {
  const char* name;
  Params params;
  bool pause, resume, save, discard, paused, saved;
  std::wstring text;
};

std::ostream& operator<<(std::ostream& out, const Status& s) { return out << s.name; }

class RecordingStatus : public ::testing::TestWithParam<Status> {};

TEST_P(RecordingStatus, FollowsTheAllowedActionsAndFlags) {
  const Status& row = GetParam();
  Rig rig;
  rig.Attach(row.params);
  EXPECT_EQ(rig.updates, 1);
  EXPECT_EQ(rig.manager->CanPause(), row.pause);
  EXPECT_EQ(rig.manager->CanResume(), row.resume);
  EXPECT_EQ(rig.manager->CanSave(), row.save);
  EXPECT_EQ(rig.manager->CanDiscard(), row.discard);
  EXPECT_EQ(rig.manager->IsPaused(), row.paused);
  EXPECT_EQ(rig.manager->IsSaved(), row.saved);
  EXPECT_EQ(rig.manager->GetStatusText(), row.text);
  EXPECT_EQ(rig.manager->GetHintText(), L"To save recording, press");
}

INSTANTIATE_TEST_SUITE_P(
    Uca, RecordingStatus,
    ::testing::Values(
        Status{"PauseAndSave", {{kAllowed, L"PAUSE,SAVE"}}, true, false, true, false, false, false, L"Recording"},
        Status{"DiscardToo", {{kAllowed, L"PAUSE SAVE DISCARD"}}, true, false, true, true, false, false,
               L"Recording will be saved"},
        Status{"Paused",
               {{kAllowed, L"RESUME|SAVE"}, {L"external-recording-is-paused", L"true"}},
               false, true, true, false, true, false, L"Recording paused"},
        Status{"CaseCounts", {{kAllowed, L"pause"}, {L"external-recording-is-saved", L"TRUE"}}, false, false, false,
               false, false, false, L"Recording"},
        Status{"Saved", {{L"external-recording-is-saved", L"true"}}, false, false, false, false, false, true,
               L"Recording"},
        Status{"NothingAllowed", {}, false, false, false, false, false, false, L"Recording"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Duration {
  const char* name;
  std::optional<std::wstring> value;
  bool has;
  unsigned seconds;
  std::size_t logLines;
};

std::ostream& operator<<(std::ostream& out, const Duration& d) { return out << d.name; }

class RecordingDuration : public ::testing::TestWithParam<Duration> {};

TEST_P(RecordingDuration, IsReadAsTheLeadingNumber) {
  const Duration& row = GetParam();
  Rig rig;
  Params params;
  if (row.value) params[L"external-recording-duration"] = *row.value;
  rig.Attach(params);
  testsupport::LogCapture log;
  EXPECT_EQ(rig.manager->HasDuration(), row.has);
  EXPECT_EQ(rig.manager->GetDuration(), row.seconds);
  std::size_t failures = 0;
  for (const std::string& line : log.Lines()) failures += line.find("GetDuration : Conversion failed") != std::string::npos;
  EXPECT_EQ(failures, row.logLines);
}

INSTANTIATE_TEST_SUITE_P(Uca, RecordingDuration,
                         ::testing::Values(Duration{"Number", L"42", true, 42, 0},
                                           Duration{"NumberThenLetters", L" 42s", true, 42, 0},
                                           Duration{"Letters", L"abc", true, 0, 1},
                                           Duration{"Negative", L"-7", true, 0, 1},
                                           Duration{"PastTheRange", L"99999999999", true, 0, 1},
                                           Duration{"Absent", std::nullopt, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The recording's side of the dialog: the remote participant's parameters
// when the user is the one called, else the local participant's.
TEST(UcaRecording, ReadsTheUsersSideOfTheDialog) {
  struct Row {
    std::optional<mdl::RemoteId> to;
    bool fromRemote;
  };
  for (const Row& row : {Row{Party("ann"), true}, Row{Party("bob"), false}, Row{std::nullopt, false}}) {
    Rig rig;
    rig.call->to = row.to;
    rig.call->localParams = {{kAllowed, L"PAUSE"}};
    rig.call->remoteParams = {{kAllowed, L"RESUME"}};
    rig.manager->AttachRemoteCall(rig.call);
    EXPECT_EQ(rig.manager->CanResume(), row.fromRemote);
    EXPECT_EQ(rig.manager->CanPause(), !row.fromRemote);
  }
}

// The server's recording API for the tests that send.
struct ServerRig : Rig {
  ServerRig() : Rig(), server(temp.Path()) {
    settings.values[L"/server/address"] = brisol::Utf8ToWide(server.Url(""));
    manager = std::make_unique<UCARecordingManager>(&account, timers);
    updated = manager->ConnectOnUpdated([this] { ++updates; });
    failed = manager->ConnectOnFailure([this] { ++failures; });
  }
  void Recording(const std::string& allowed, bool busy) {
    server.SetState(R"({"recordings": {"example.org/ann/rec/7?x=1&t=2": {"ticket": )" +
                    testsupport::JsonString(brisol::WideToUtf8(kTicket)) + R"(, "allowed": [)" + allowed +
                    R"(], "busy": )" + (busy ? "true" : "false") + "}}}");
  }
  std::vector<testsupport::RecordedRequest> Sent() const {
    return server.RequestsTo("/api/call/recording/example.org/ann/update/rec%2F7%3Fx%3D1%26t%3D2");
  }
  bool WaitSent(std::size_t n) {
    return testsupport::RunLoopUntil([&] { return Sent().size() >= n; }, 15s);
  }
  // Until the manager has had the answer to the last request sent.
  bool WaitAnswered(int failuresBefore) {
    return testsupport::RunLoopUntil([&] { return failures > failuresBefore || timers.Pending() > 0; }, 15s);
  }

  testsupport::TempDir temp;
  testsupport::FakeServer server;
};

const Params kRecording = {{L"external-recording-id", L"rec/7?x=1&t=2"}, {kAllowed, L"PAUSE,SAVE"}};

// Every part of the address is encoded: an id with "/", "?" and "&" names
// one recording, and the ticket reaches the server whole; neither is logged.
TEST(UcaRecording, SendsOneEncodedPostAndLogsNoTicket) {
  ServerRig rig;
  rig.Recording(R"("PAUSE")", false);
  rig.Attach(kRecording);
  testsupport::LogCapture log;
  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  ASSERT_TRUE(rig.WaitSent(1));
  const auto sent = rig.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].QueryValue("action"), "pause");
  EXPECT_EQ(sent[0].QueryValue("t"), "ti%26ck%3Det%2F1");
  EXPECT_EQ(sent[0].Header("Accept"), "application/json; charset=utf-8");
  EXPECT_EQ(sent[0].body, "");
  testsupport::RunLoopFor(300ms);
  EXPECT_EQ(rig.failures, 0);
  EXPECT_FALSE(rig.manager->IsFailed());
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("ti&ck"), std::string::npos) << line;
    EXPECT_EQ(line.find("ti%26ck"), std::string::npos) << line;
  }
}

// 409 is repeated 100 ms after each answer, three times; the fourth 409
// fails once. Until an action succeeds, the next 409 fails at once.
TEST(UcaRecording, RepeatsARefusedActionThreeTimesThenFails) {
  ServerRig rig;
  rig.Recording(R"("PAUSE")", true);
  rig.Attach(kRecording);
  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  for (std::size_t repeat = 1; repeat <= 3; ++repeat) {
    ASSERT_TRUE(rig.WaitAnswered(0)) << repeat;
    EXPECT_EQ(rig.Sent().size(), repeat);
    rig.timers.Advance(99);
    EXPECT_EQ(rig.Sent().size(), repeat) << "repeated before 100 ms";
    rig.timers.Advance(1);
    ASSERT_TRUE(rig.WaitSent(repeat + 1)) << repeat;
  }
  ASSERT_TRUE(rig.WaitAnswered(0));
  EXPECT_EQ(rig.failures, 1);
  EXPECT_TRUE(rig.manager->IsFailed());
  EXPECT_EQ(rig.manager->GetHintText(), L"Call recording error.");
  rig.timers.Advance(1000);
  EXPECT_EQ(rig.Sent().size(), 4u);

  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  ASSERT_TRUE(rig.WaitSent(5));
  ASSERT_TRUE(rig.WaitAnswered(1));
  EXPECT_EQ(rig.failures, 2);
  EXPECT_EQ(rig.timers.Pending(), 0u);
}

TEST(UcaRecording, OtherRefusalsFailAtOnce) {
  ServerRig rig;
  // Not the recording the server knows (404).
  rig.Recording(R"("PAUSE")", false);
  rig.Attach({{L"external-recording-id", L"other"}, {kAllowed, L"PAUSE"}});
  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  ASSERT_TRUE(rig.WaitAnswered(0));
  EXPECT_EQ(rig.failures, 1);
  EXPECT_EQ(rig.timers.Pending(), 0u);
  EXPECT_EQ(rig.server.RequestsTo("/api/call/recording/example.org/ann/update/other").size(), 1u);
}

// What sends nothing: an action that is none, one that is not allowed (the
// row is refreshed instead), and a recording without its id. A value that is
// no action also cancels a pending repeat.
TEST(UcaRecording, SendsNothingWithoutAnAllowedAction) {
  ServerRig rig;
  rig.Recording(R"("PAUSE")", true);
  rig.Attach(kRecording);
  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  ASSERT_TRUE(rig.WaitAnswered(0));
  for (const int action : {0, 1, 6}) {
    rig.manager->PerformAction(static_cast<mdl::UC_RECORDING_ACTIONS>(action));
    EXPECT_EQ(rig.manager->GetState(), mdl::UC_RECORDING_NONE) << action;
  }
  EXPECT_EQ(rig.timers.Pending(), 0u);
  const int updates = rig.updates;
  rig.manager->PerformAction(mdl::UC_RECORDING_RESUME);
  EXPECT_EQ(rig.updates, updates + 1);
  rig.Update({{kAllowed, L"PAUSE"}});
  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  EXPECT_EQ(rig.manager->GetState(), mdl::UC_RECORDING_PAUSE);
  testsupport::RunLoopFor(200ms);
  EXPECT_EQ(rig.Sent().size(), 1u);
  EXPECT_EQ(rig.failures, 0);
  EXPECT_FALSE(rig.manager->IsFailed());
}

// A completion that comes after the manager is gone reaches nothing.
TEST(UcaRecording, ALateAnswerAfterTheManagerIsGoneIsIgnored) {
  ServerRig rig;
  rig.server.Script("POST", "/api/call/recording/*", testsupport::FakeAnswer(500).Delay(300));
  rig.Attach(kRecording);
  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  ASSERT_TRUE(rig.WaitSent(1));
  rig.manager.reset();
  testsupport::RunLoopFor(600ms);
  EXPECT_EQ(rig.failures, 0);
}

// A resume or a save that the parameters show is told for 3000 ms, then the
// row refreshes to the ordinary text.
TEST(UcaRecording, ShowsAResumeOrSaveForThreeSeconds) {
  struct Row {
    Params before;
    Params after;
    std::wstring message;
    std::wstring then;
  };
  for (const Row& row : {Row{{{L"external-recording-is-paused", L"true"}, {kAllowed, L"RESUME"}},
                             {{kAllowed, L"PAUSE"}},
                             L"Recording resumed",
                             L"Recording"},
                         Row{{{kAllowed, L"PAUSE"}},
                             {{L"external-recording-is-paused", L"true"},
                              {L"external-recording-is-saved", L"true"},
                              {kAllowed, L"RESUME"}},
                             L"Recording will be saved",
                             L"Recording paused"}}) {
    Rig rig;
    rig.Attach(row.before);
    rig.Update(row.after);
    EXPECT_EQ(rig.updates, 2);
    EXPECT_EQ(rig.manager->GetStatusText(), row.message);
    rig.timers.Advance(2999);
    EXPECT_EQ(rig.manager->GetStatusText(), row.message);
    rig.timers.Advance(1);
    EXPECT_EQ(rig.updates, 3);
    EXPECT_EQ(rig.manager->GetStatusText(), row.then);
  }
}

// A CTI call: its record says what is allowed ("…_REC"), the call carries
// the request, and its refusal is the manager's failure.
using CtiCall = doubles::CtiCallChannelDouble;

TEST(UcaRecording, ACtiCallActsThroughTheCall) {
  Rig rig;
  rig.Attach({{kAllowed, L"RESUME"}});
  auto cti = boost::make_shared<CtiCall>();
  cti->info.actions[L"PAUSE_REC"] = {};
  cti->info.actions[L"DISCARD"] = {};
  cti->info.recordingPaused = true;
  rig.manager->AttachCTICall(cti);
  EXPECT_EQ(rig.manager->GetCTICall(), cti);
  EXPECT_TRUE(rig.manager->CanPause());
  EXPECT_FALSE(rig.manager->CanResume());
  EXPECT_FALSE(rig.manager->CanDiscard());
  EXPECT_TRUE(rig.manager->IsPaused());
  EXPECT_FALSE(rig.manager->IsSaved());
  // The dialog-list call no longer counts.
  const int updates = rig.updates;
  rig.call->updated();
  EXPECT_EQ(rig.updates, updates);
  rig.manager->PerformAction(mdl::UC_RECORDING_PAUSE);
  rig.manager->PerformAction(mdl::UC_RECORDING_SAVE);
  EXPECT_EQ(cti->actions, std::vector<std::wstring>{L"RecordingAction:pause"});
  cti->recordingActionFailed();
  EXPECT_EQ(rig.failures, 1);
  EXPECT_TRUE(rig.manager->IsFailed());
  cti->stateChanged(cti);
  EXPECT_FALSE(rig.manager->IsFailed());
}

// A CTI call's report of its recording running again is told as a resume
// for 3000 ms; its first report, paused or not, is none.
TEST(UcaRecording, ACtiCallsResumeIsToldForThreeSeconds) {
  Rig rig;
  auto cti = boost::make_shared<CtiCall>();
  cti->info.actions[L"RESUME_REC"] = {};
  cti->info.recordingPaused = true;
  rig.manager->AttachCTICall(cti);
  EXPECT_EQ(rig.manager->GetStatusText(), L"Recording paused");
  cti->info.actions.clear();
  cti->info.actions[L"PAUSE_REC"] = {};
  cti->info.recordingPaused = false;
  cti->stateChanged(cti);
  EXPECT_EQ(rig.manager->GetStatusText(), L"Recording resumed");
  rig.timers.Advance(3000);
  EXPECT_EQ(rig.manager->GetStatusText(), L"Recording");
  // A report that changes nothing of the recording tells no resume.
  cti->stateChanged(cti);
  EXPECT_EQ(rig.manager->GetStatusText(), L"Recording");
}

// The end of the call: the timers stop, nothing is allowed, nothing told.
TEST(UcaRecording, TheEndOfTheCallDetachesIt) {
  Rig rig;
  rig.Attach({{L"external-recording-is-paused", L"true"}, {kAllowed, L"RESUME"}});
  rig.Update({{kAllowed, L"PAUSE"}});
  auto cti = boost::make_shared<CtiCall>();
  ASSERT_GT(rig.timers.Pending(), 0u);
  const int updates = rig.updates;
  rig.call->ended();
  EXPECT_EQ(rig.timers.Pending(), 0u);
  EXPECT_FALSE(rig.manager->GetCTICall());
  EXPECT_FALSE(rig.manager->IsActionAllowed(L"PAUSE"));
  rig.call->updated();
  rig.timers.Advance(5000);
  EXPECT_EQ(rig.updates, updates);
  EXPECT_EQ(rig.failures, 0);

  rig.manager->AttachCTICall(cti);
  cti->NotifyTerminated();
  EXPECT_FALSE(rig.manager->GetCTICall());
}

}  // namespace uca_test
