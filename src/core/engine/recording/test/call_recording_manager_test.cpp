// The account's recording manager: its configuration checks, and recordings
// through legs to a sipp recording server, from the start request to the
// stopped report.

#include "support/doubles/local_call_channel_double.h"
#include "engine/recording/call_recording_manager.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/local_call_manager.h"
#include "engine/icall_control.h"
#include "engine/remote_settings/remote_settings.h"
#include "scripted_call_media.h"
#include "scripted_media_source.h"
#include "session_rig.h"
#include "support/doubles/ending_call_double.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace call_recording_test {

using namespace std::chrono_literals;

// A recorded call: only its end matters to the recording.
using RecordedCall = doubles::EndingCallDouble;

// The Call-ID of the first message in a sipp trace, "" before one.
inline std::wstring CallIdIn(const std::string& trace) {
  const auto at = trace.find("Call-ID:");
  if (at == std::string::npos) return L"";
  const auto start = trace.find_first_not_of(' ', at + 8);
  return brisol::Widen(trace.substr(start, trace.find_first_of("\r\n", start) - start));
}

boost::shared_ptr<mdl::IRemoteSettings> Configuration(const std::string& recordingUri) {
  std::string configuration;
  if (!recordingUri.empty()) configuration = "<recording-uri>" + recordingUri + "</recording-uri>";
  return boost::make_shared<mdl::RemoteSettings>(R"(<user-info xmlns="urn:brisol:user-info"><configuration-settings>)" +
                                                 configuration + "</configuration-settings></user-info>");
}

struct Rig {
  explicit Rig(const std::string& recordingUri) {
    account.remoteSettings = Configuration(recordingUri);
    started = manager.ConnectOnRecordingStarted([this](mdl::ICallControl* c) { seen.push_back(Name(c) + " started"); });
    stopped = manager.ConnectOnRecordingStopped([this](mdl::ICallControl* c) { seen.push_back(Name(c) + " stopped"); });
  }
  std::string Name(mdl::ICallControl* c) const { return c == &call ? "call" : "other"; }
  // The next leg's session, towards sipp.
  void NextLegTo(const sipfixture::SippPeer& sipp) {
    script.session = sip.factory.CreateOutgoingSession(
        sip.profile, resip::NameAddr(resip::Data("<sip:recorder@" + sipp.Address() + ";transport=tcp>")));
  }
  // The leg's Call-ID as the server saw it, once the recording counts it as
  // its own.
  std::wstring LegId(const sipfixture::SippPeer& sipp) {
    std::wstring id;
    EXPECT_TRUE(testsupport::RunLoopUntil(
        [&] {
          id = CallIdIn(sipp.Messages());
          return !id.empty() && manager.IsRecordingCallId(id);
        },
        15s))
        << sipp.Messages();
    return id;
  }
  bool Start(mdl::ICallControl* c) {
    std::wstring error;
    const bool ok = manager.StartRecording(c, error);
    EXPECT_TRUE(ok) << brisol::WideToUtf8(error);
    return ok;
  }
  bool WaitFor(const std::string& what, sipfixture::SippPeer& sipp) {
    const bool ok = testsupport::RunLoopUntil(
        [&] {
          timers.Advance(0);
          return std::find(seen.begin(), seen.end(), what) != seen.end();
        },
        15s);
    if (!ok) ADD_FAILURE() << what << "\n" << sipp.Messages();
    return ok;
  }

  sipfixture::SessionRig sip;
  httptest::FakeSettings settings;
  httptest::FakeEngine engine{nullptr};
  httptest::FakeAccount account{engine, settings};
  testsupport::ManualTimerSource timers;
  calltest::MediaScript script;
  int inputLevel = 0;
  calltest::ScriptedMediaSource source{script, inputLevel};
  mdl::CallRecordingManager manager{mdl::CallRecordingManagerParts{account, source, timers, {}}};
  RecordedCall call;
  std::vector<std::string> seen;
  mdl::ICallRecordingManager::CallSignal::Connection started;
  mdl::ICallRecordingManager::CallSignal::Connection stopped;
};

struct Refusal {
  const char* name;
  std::string recordingUri;
  bool configured;
  std::wstring error;
};

std::ostream& operator<<(std::ostream& out, const Refusal& r) { return out << r.name; }

class RecordingRefused : public ::testing::TestWithParam<Refusal> {};

// No leg is made to an address that cannot carry a call.
TEST_P(RecordingRefused, CreatesNothing) {
  const Refusal& row = GetParam();
  Rig rig(row.recordingUri);
  EXPECT_EQ(rig.manager.IsRecordingConfigured(), row.configured);
  std::wstring error;
  EXPECT_FALSE(rig.manager.StartRecording(&rig.call, error));
  EXPECT_EQ(error, row.error);
  EXPECT_EQ(rig.manager.GetSessionCount(), 0u);
  EXPECT_TRUE(rig.source.calls.empty());
  EXPECT_FALSE(rig.manager.StopRecording(&rig.call));
  EXPECT_FALSE(rig.manager.PauseRecording(&rig.call));
  EXPECT_FALSE(rig.manager.ResumeRecording(&rig.call));
}

INSTANTIATE_TEST_SUITE_P(
    Recording, RecordingRefused,
    ::testing::Values(Refusal{"NotConfigured", "", false, L"No recording service is configured"},
                      Refusal{"Unparsable", "&lt;sip:rec@", true, L"The recording server address is invalid"},
                      Refusal{"NotSip", "https://rec.example.org/x", true, L"The recording server address is invalid"},
                      Refusal{"NoHost", "sip:rec@", true, L"The recording server address is invalid"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LegRun {
  const char* name;
  const char* scenario;
  // Whether the recorded call ends once sipp rang.
  bool callEndsWhileRinging;
  std::vector<std::string> seen;
};

std::ostream& operator<<(std::ostream& out, const LegRun& r) { return out << r.name; }

class RecordingRun : public ::testing::TestWithParam<LegRun> {};

// The leg's call ids count as the recording's only while the recording
// exists; a recording that never connected reports only its stop.
TEST_P(RecordingRun, ReportsStartedOnlyWhenTheLegConnected) {
  const LegRun& row = GetParam();
  sipfixture::SippPeer sipp(row.scenario, {});
  Rig rig("sip:recorder@" + sipp.Address() + ";transport=tcp");
  rig.NextLegTo(sipp);
  ASSERT_TRUE(rig.Start(&rig.call));
  // Before the server answered: nothing to pause yet, but the recording is.
  EXPECT_TRUE(rig.manager.PauseRecording(&rig.call));
  EXPECT_TRUE(rig.manager.ResumeRecording(&rig.call));
  const std::wstring legId = rig.LegId(sipp);
  EXPECT_TRUE(rig.manager.IsRecordingCallId(legId));
  EXPECT_FALSE(rig.manager.IsRecordingCallId(L"some-other-call"));
  if (row.callEndsWhileRinging) {
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return sipp.Messages().find("SIP/2.0 180") != std::string::npos; },
                                          15s))
        << sipp.Messages();
    rig.call.Terminate();
  }
  ASSERT_TRUE(rig.WaitFor("call stopped", sipp));
  EXPECT_EQ(rig.seen, row.seen);
  EXPECT_FALSE(rig.manager.IsRecordingCallId(legId));
  EXPECT_EQ(rig.manager.GetSessionCount(), 0u);
  EXPECT_FALSE(rig.manager.StopRecording(&rig.call));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(
    Recording, RecordingRun,
    ::testing::Values(LegRun{"ServerEndsIt", "uas_recorder_hangs_up.xml", false, {"call started", "call stopped"}},
                      LegRun{"ServerRefuses", "uas_busy.xml", false, {"call stopped"}},
                      LegRun{"CallEndsWhileTheLegRings", "uas_ringing.xml", true, {"call stopped"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A call recorded twice: the recording that ends is the one removed, and
// the other still answers stop, pause and its call id.
TEST(CallRecording, TheRecordingThatEndsIsTheOneRemoved) {
  sipfixture::SippPeer sipp("uas_recorder.xml", {});
  Rig rig("sip:recorder@" + sipp.Address() + ";transport=tcp");
  rig.NextLegTo(sipp);
  ASSERT_TRUE(rig.Start(&rig.call));
  const std::wstring firstLeg = rig.LegId(sipp);
  ASSERT_TRUE(rig.WaitFor("call started", sipp));
  // The second leg's media cannot be made: it ends at once.
  rig.source.throwFrom = "leg";
  ASSERT_TRUE(rig.Start(&rig.call));
  EXPECT_EQ(rig.manager.GetSessionCount(), 2u);
  ASSERT_TRUE(rig.WaitFor("call stopped", sipp));
  EXPECT_EQ(rig.manager.GetSessionCount(), 1u);
  EXPECT_TRUE(rig.manager.IsRecordingCallId(firstLeg));
  // The recording server has tried what it refuses before the BYE goes.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return sipp.Messages().find("SIP/2.0 603") != std::string::npos; }, 15s))
      << sipp.Messages();
  EXPECT_TRUE(rig.manager.PauseRecording(&rig.call));
  EXPECT_TRUE(rig.manager.StopRecording(&rig.call));
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        rig.timers.Advance(0);
        return rig.manager.GetSessionCount() == 0;
      },
      15s));
  EXPECT_EQ(rig.seen, (std::vector<std::string>{"call started", "call stopped", "call stopped"}));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

}  // namespace call_recording_test

namespace call_recording_test {

// The account's call manager owns the recording manager and takes the
// recording calls' dialogs for its own.
TEST(CallRecording, TheCallManagerCountsTheLegsAsItsOwn) {
  sipfixture::SippPeer sipp("uas_recorder_hangs_up.xml", {});
  sipfixture::SessionRig sip;
  httptest::FakeSettings settings;
  httptest::FakeEngine engine{nullptr};
  httptest::FakeAccount account{engine, settings};
  account.remoteSettings = Configuration("sip:recorder@" + sipp.Address() + ";transport=tcp");
  testsupport::ManualTimerSource timers;
  calltest::MediaScript script;
  int inputLevel = 0;
  calltest::ScriptedMediaSource source{script, inputLevel};
  mdl::LocalCallManager calls{mdl::LocalCallManagerParts{account, nullptr, timers, &source, nullptr, nullptr, nullptr}};
  calls.SetCallRecordingManager(std::make_unique<mdl::CallRecordingManager>(mdl::CallRecordingManagerParts{
      account, source, timers, [&calls] { return calls.GetEncryptionLevel(); }}));
  script.session = sip.factory.CreateOutgoingSession(
      sip.profile, resip::NameAddr(resip::Data("<sip:recorder@" + sipp.Address() + ";transport=tcp>")));
  RecordedCall call;
  std::wstring error;
  ASSERT_TRUE(calls.GetCallRecordingManager()->StartRecording(&call, error));
  std::wstring legId;
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return !(legId = CallIdIn(sipp.Messages())).empty() && calls.IsLocalCallId(legId); }, 15s))
      << sipp.Messages();
  EXPECT_FALSE(calls.IsLocalCallId(L"other"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  timers.Advance(0);
  // The ended leg stays this device's (a late dialog report may name it)
  // until the next call finds nothing holding it.
  EXPECT_TRUE(calls.IsLocalCallId(legId));
  auto next = boost::make_shared<doubles::LocalCallChannelDouble>();
  next->id = L"1";
  next->sipCallId = L"next@host";
  calls.AddChannel(next);
  EXPECT_FALSE(calls.IsLocalCallId(legId));
}

}  // namespace call_recording_test
