/*
 * Drives a proxy around a spy channel and checks both directions of the traffic: requests and
 * questions go down to the channel, and its reports come back up with the proxy as the sender.
 * Most tests share a fixture that builds the rig, then the spy, then the proxy, and tables hold
 * the one-line cases. Further tests cover what the proxy does on its own: the call's duration, the
 * timed release of media after a stop, and its answers once its machine has ended. The last test
 * obtains its call from the manager and expects the proxy to be the object used everywhere.
 */
#include "engine/call/local_call_channel_proxy.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "call_rig.h"
#include "spy_channel.h"
#include "engine/call/transfer_options.h"
#include "engine/contact/remote_id.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"

namespace proxy_test {

using calltest::CallRig;
using calltest::SpyChannel;
using Channel = mdl::ILocalCallChannel;
constexpr auto kPending = mdl::ICallControl::OperationPending;
constexpr auto kDone = mdl::ICallControl::OperationDone;
// The spy answers Hold with pending and Unhold with done, so a refusal in these tests comes from
// the proxy itself.
constexpr auto kRefused = mdl::ICallControl::OperationNotPossible;

// The order of the members is the order of construction: the spy needs the rig, and the proxy
// needs both. Each test gets a fresh set, destroyed in reverse.
struct ProxyTest : ::testing::Test {
  CallRig rig;
  boost::shared_ptr<SpyChannel> spy = boost::make_shared<SpyChannel>(rig, L"proxy-spy");
  boost::shared_ptr<mdl::LocalCallChannelProxy> proxy = mdl::LocalCallChannelProxy::Create(rig.Context(), spy);
};

// --- requests and questions in the normal state ---

struct Passed {
  const char* name;
  // Takes the interface and not the proxy type, so a row calls what the rest of the program would
  // call.
  std::function<void(Channel&)> request;
  // The complete list the spy must have noted. An empty list, as for Intrude, means that the
  // request stops at the proxy.
  std::vector<std::string> reached;
};

TEST_F(ProxyTest, EveryRequestReachesTheChannelAsTheSameRequest) {
  const std::vector<Passed> table = {
      {"InitOutgoing", [](Channel& c) { c.InitOutgoing(); }, {"InitOutgoing"}},
      {"AnswerClick", [](Channel& c) { c.AnswerClick(); }, {"AnswerClick"}},
      // The text is not passed on: the channel answers as for AnswerClick.
      {"AnswerClickWithText", [](Channel& c) { c.AnswerClickWithText(L"busy"); }, {"AnswerClickWithText()"}},
      {"Hangup", [](Channel& c) { c.Hangup(); }, {"Hangup"}},
      {"HangupClick", [](Channel& c) { c.HangupClick(); }, {"HangupClick"}},
      {"HoldClick", [](Channel& c) { c.HoldClick(); }, {"HoldClick"}},
      // The call's machine resumes on the hold click.
      {"UnholdClick", [](Channel& c) { c.UnholdClick(); }, {"HoldClick"}},
      {"TransferClick", [](Channel& c) { c.TransferClick(); }, {"TransferClick"}},
      {"TransferCancelClick", [](Channel& c) { c.TransferCancelClick(); }, {"TransferCancelClick"}},
      {"SilenceRingerClick", [](Channel& c) { c.SilenceRingerClick(); }, {"SilenceRingerClick"}},
      {"UnsilenceRingerClick", [](Channel& c) { c.UnsilenceRingerClick(); }, {"UnsilenceRingerClick"}},
      {"SetInputMute", [](Channel& c) { c.SetInputMute(true); }, {"SetInputMute(1)"}},
      {"HeadsetAcceptCall", [](Channel& c) { c.HeadsetAcceptCall(); }, {"HeadsetAcceptCall"}},
      {"HeadsetTerminateCall", [](Channel& c) { c.HeadsetTerminateCall(); }, {"HeadsetTerminateCall"}},
      {"HeadsetHoldCall", [](Channel& c) { c.HeadsetHoldCall(); }, {"HeadsetHoldCall"}},
      {"HeadsetResumeCall", [](Channel& c) { c.HeadsetResumeCall(); }, {"HeadsetResumeCall"}},
      {"Hold", [](Channel& c) { EXPECT_EQ(c.Hold(), kPending); }, {"Hold"}},
      {"Unhold", [](Channel& c) { EXPECT_EQ(c.Unhold(), kDone); }, {"Unhold"}},
      {"SuspendMedia", [](Channel& c) { c.SuspendMedia(); }, {"SuspendMedia"}},
      {"ResumeMedia", [](Channel& c) { c.ResumeMedia(); }, {"ResumeMedia"}},
      {"SetRecordState", [](Channel& c) { c.SetRecordState(true); }, {"SetRecordState(1)"}},
      {"Stop", [](Channel& c) { c.Stop(); }, {"Stop"}},
      {"Intrude", [](Channel& c) { c.Intrude(1); }, {}},
      {"ParkClick", [](Channel& c) { c.ParkClick(); }, {"ParkClick"}},
      {"CampOnClick", [](Channel& c) { c.CampOnClick(); }, {"CampOnClick"}},
      {"CampOnTo",
       [](Channel& c) {
         const mdl::RemoteId desk(resip::NameAddr(resip::Data("<sip:desk4@127.0.0.1>")), false);
         // The 0 at the end of the expected text is the false flag. The returned value is the
         // channel's answer handed back through the proxy.
         EXPECT_EQ(c.CampOnTo(desk, false), kPending);
       },
       {"CampOnTo(desk4@127.0.0.1 0)"}},
      {"RequestRecording", [](Channel& c) { c.RequestRecording(false); }, {"RequestRecording(0)"}},
      {"SendDtmf", [](Channel& c) { EXPECT_TRUE(c.SendDtmf(11)); }, {"SendDtmf(11)"}},
      {"TransferTo a call", [this](Channel& c) { EXPECT_EQ(c.TransferTo(boost::make_shared<SpyChannel>(rig, L"o")), kPending); },
       {"TransferTo(call)"}},
      // Every flag reaches the leg where it was given.
      {"TransferTo an address",
       [](Channel& c) {
         const mdl::RemoteId carol(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1>")), false);
         // The five flags alternate, so a swap of two neighbours shows: exchanging the first two
         // would give 01101 and not 10101.
         EXPECT_EQ(c.TransferTo(carol, true, false, true, false, true), kPending);
       },
       {"TransferTo(carol@127.0.0.1 10101)"}},
      {"TransferTo an address without number or address",
       [](Channel& c) { EXPECT_EQ(c.TransferTo(mdl::RemoteId(), false, false, true, true, false), kPending); },
       {"TransferTo( 00110)"}},
      {"TransferToNameAddr",
       [](Channel& c) {
         mdl::TransferOptions options;
         // This is the leading 0 in the expected 011, so the options must arrive as the caller set
         // them.
         options.holdBeforeTransfer = false;
         options.holdWithoutMusic = true;
         const mdl::RemoteId carol(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1>")), false);
         // Expects done where the other transfers expect pending, so a fixed answer from the proxy
         // would fail here.
         EXPECT_EQ(c.TransferToNameAddr(carol, options), kDone);
       },
       {"TransferToNameAddr(carol@127.0.0.1 011)"}},
  };
  for (const Passed& row : table) {
    // One proxy serves all rows, so the notes of the row before have to go. The spy merely notes
    // Hangup and Stop, which is why the rows after them still get through.
    spy->took.clear();
    row.request(*proxy);
    // Comparing whole lists also catches a request that arrives twice or brings an extra one with
    // it.
    EXPECT_EQ(spy->took, row.reached) << row.name;
  }
}

TEST_F(ProxyTest, QuestionsAreAnsweredByTheChannelAndIdentityByTheProxy) {
  // Set without a report: the proxy has to ask the channel when it is asked, not remember an
  // earlier state.
  spy->state = Channel::StateRinging;
  spy->flag = false;
  EXPECT_EQ(proxy->GetState(), Channel::StateRinging);
  EXPECT_EQ(proxy->GetStateText(), L"Spied");
  EXPECT_FALSE(proxy->CanHangup());
  EXPECT_FALSE(proxy->IsTalking());
  EXPECT_TRUE(proxy->IsRinging());
  EXPECT_EQ(proxy->CanHold(), kPending);
  // Turning the flag over shows that the answer follows the channel and is not kept from the first
  // question.
  spy->flag = true;
  EXPECT_TRUE(proxy->CanHangup());
  EXPECT_EQ(proxy->GetId(), L"proxy-spy");
  EXPECT_FALSE(proxy->IsIncoming());
  EXPECT_EQ(proxy->GetRemoteNameAddr().uri().user(), resip::Data("bob"));
  // Compares addresses, so a copy of the account would not pass.
  EXPECT_EQ(&proxy->GetUserAccount(), &rig.account);
}

// --- reports in the normal state ---

struct Relayed {
  const char* name;
  // Connects a listener to the proxy that notes "<name> <what it carried>".
  std::function<boost::shared_ptr<void>(Channel&, std::vector<std::string>&)> listen;
  // Raises the signal on the spy directly, without changing the spy's state, so a row tests the
  // relay and nothing else.
  std::function<void(SpyChannel&)> fire;
  // The exact text expected; its second word says whose object the listener was given.
  std::string heard;
};

// Compares addresses as untyped pointers, so the caller must pass the address of the Channel part
// of the object. A null pointer counts as "other".
std::string Who(const Channel& proxy, const void* carried) { return carried == &proxy ? "proxy" : "other"; }

TEST_F(ProxyTest, EveryReportOfTheChannelReachesTheListenersFromTheProxy) {
  using Ptr = Channel::Ptr;
  const Channel& self = *proxy;
  // Makes a listener for reports that carry a shared pointer. The log and the proxy are captured
  // by reference and must outlive the connection; the word is a literal and can be held as a
  // pointer.
  auto carriedPtr = [&self](std::vector<std::string>& log, const char* what) {
    return [&log, &self, what](Ptr c) { log.push_back(std::string(what) + " " + Who(self, c.get())); };
  };
  // The same for reports that carry a reference to ICallControl. The cast to Channel is needed
  // because different bases of one object may have different addresses; if it fails, Who gets null
  // and says "other".
  auto carriedControl = [&self](std::vector<std::string>& log, const char* what) {
    return [&log, &self, what](mdl::ICallControl& c) {
      log.push_back(std::string(what) + " " + Who(self, dynamic_cast<Channel*>(&c)));
    };
  };
  const std::vector<Relayed> table = {
      {"state", [&](Channel& c, auto& log) { return c.ConnectOnStateChanged(carriedPtr(log, "state")); },
       [](SpyChannel& s) { s.stateChanged(Ptr(s.shared_from_this())); }, "state proxy"},
      {"talk", [&](Channel& c, auto& log) { return c.ConnectOnTalk(carriedPtr(log, "talk")); },
       [](SpyChannel& s) { s.talk(s.shared_from_this()); }, "talk proxy"},
      {"hold", [&](Channel& c, auto& log) { return c.ConnectOnHold(carriedPtr(log, "hold")); },
       [](SpyChannel& s) { s.hold(s.shared_from_this()); }, "hold proxy"},
      {"answer", [&](Channel& c, auto& log) { return c.ConnectOnAnswerRequested(carriedPtr(log, "answer")); },
       [](SpyChannel& s) { s.answerRequested(s.shared_from_this()); }, "answer proxy"},
      {"reminder", [&](Channel& c, auto& log) { return c.ConnectOnHoldReminder(carriedPtr(log, "reminder")); },
       [](SpyChannel& s) { s.holdReminder(s.shared_from_this()); }, "reminder proxy"},
      {"levels",
       [&](Channel& c, auto& log) {
         return c.ConnectOnLevelsChanged([&log, &self](Ptr p, int in, int out, int q) {
           // The three numbers are joined without a separator, so the row uses single digits. They
           // differ, so 1, 2, 3 must come out as 123, and exchanged arguments would show.
           log.push_back("levels " + Who(self, p.get()) + " " + std::to_string(in) + std::to_string(out) +
                         std::to_string(q));
         });
       },
       [](SpyChannel& s) { s.levels(s.shared_from_this(), 1, 2, 3); }, "levels proxy 123"},
      {"encryption",
       [&](Channel& c, auto& log) {
         return c.ConnectOnEncryptionChanged([&log, &self](Ptr p, const mdl::RTPEncryptionLevel& level) {
           // The level is logged as its number, which is 1 for NotEncrypted.
           log.push_back("encryption " + Who(self, p.get()) + " " + std::to_string(static_cast<int>(level)));
         });
       },
       [](SpyChannel& s) { s.encryption(s.shared_from_this(), mdl::RTPEncryptionLevel::NotEncrypted); },
       "encryption proxy 1"},
      {"transfer",
       [&](Channel& c, auto& log) {
         return c.ConnectOnTransferCompleted([&log, &self](Ptr p, long code, const std::wstring& to) {
           // The wide text is checked by its length, which avoids a conversion: "carol" gives 5.
           log.push_back("transfer " + Who(self, p.get()) + " " + std::to_string(code) + " " +
                         std::to_string(to.size()));
         });
       },
       [](SpyChannel& s) { s.transferCompleted(s.shared_from_this(), 202, L"carol"); }, "transfer proxy 202 5"},
      {"mic",
       [&](Channel& c, auto& log) {
         return c.ConnectOnMicLevelTooLow(
             [&log, &self](Ptr p, bool low) { log.push_back("mic " + Who(self, p.get()) + (low ? " 1" : " 0")); });
       },
       [](SpyChannel& s) { s.micLow(s.shared_from_this(), true); }, "mic proxy 1"},
      {"media",
       [&](Channel& c, auto& log) {
         return c.ConnectOnIncompatibleMedia([&log, &self](Ptr p, const std::wstring& text) {
           // Again only the length is logged; "no codec" has eight characters.
           log.push_back("media " + Who(self, p.get()) + " " + std::to_string(text.size()));
         });
       },
       [](SpyChannel& s) { s.incompatible(s.shared_from_this(), L"no codec"); }, "media proxy 8"},
      {"recording",
       [&](Channel& c, auto& log) {
         return c.ConnectOnRecordingRequestCompleted([&log, &self](Ptr p, bool ok, bool start, long code) {
           // The row fires false and true, so exchanging the two flags would read "ok stop"
           // instead of "failed start".
           log.push_back("recording " + Who(self, p.get()) + (ok ? " ok" : " failed") + (start ? " start" : " stop") +
                         " " + std::to_string(code));
         });
       },
       [](SpyChannel& s) { s.recording(s.shared_from_this(), false, true, 403); }, "recording proxy failed start 403"},
      {"holdOk", [&](Channel& c, auto& log) { return c.ConnectOnHoldSucceeded(carriedControl(log, "holdOk")); },
       [](SpyChannel& s) { s.holdOk(s); }, "holdOk proxy"},
      {"holdFailed", [&](Channel& c, auto& log) { return c.ConnectOnHoldFailed(carriedControl(log, "holdFailed")); },
       [](SpyChannel& s) { s.holdFailed(s); }, "holdFailed proxy"},
      {"unholdOk", [&](Channel& c, auto& log) { return c.ConnectOnUnholdSucceeded(carriedControl(log, "unholdOk")); },
       [](SpyChannel& s) { s.unholdOk(s); }, "unholdOk proxy"},
      {"unholdFailed",
       [&](Channel& c, auto& log) { return c.ConnectOnUnholdFailed(carriedControl(log, "unholdFailed")); },
       [](SpyChannel& s) { s.unholdFailed(s); }, "unholdFailed proxy"},
      {"transferOk",
       [&](Channel& c, auto& log) { return c.ConnectOnTransferSucceeded(carriedControl(log, "transferOk")); },
       [](SpyChannel& s) { s.transferOk(s); }, "transferOk proxy"},
      {"transferFailed",
       [&](Channel& c, auto& log) { return c.ConnectOnTransferUnsuccessful(carriedControl(log, "transferFailed")); },
       [](SpyChannel& s) { s.transferFailed(s); }, "transferFailed proxy"},
      {"terminated",
       [&](Channel& c, auto& log) {
         return c.ConnectOnTerminated([&log, &self](mdl::ICallControl& cc, int reason, int detail) {
           // Reason 3 and detail 4 are written side by side as 34, so their order is checked too.
           log.push_back("terminated " + Who(self, dynamic_cast<Channel*>(&cc)) + " " + std::to_string(reason) +
                         std::to_string(detail));
         });
       },
       [](SpyChannel& s) { s.terminated(s, 3, 4); }, "terminated proxy 34"},
      {"stopped",
       [&](Channel& c, auto& log) {
         return c.ConnectOnStopped(
             [&log, &self](mdl::IStoppable& st) { log.push_back("stopped " + Who(self, dynamic_cast<Channel*>(&st))); });
       },
       [](SpyChannel& s) { s.stopped(s); }, "stopped proxy"},
      // The proxy's duration runs from the first connected report, which the
      // channel has not made here.
      {"duration",
       [&](Channel& c, auto& log) {
         return c.ConnectOnDurationChanged([&log, &self](Ptr p, const boost::posix_time::time_duration& d) {
           // The spy fires 42 seconds and the listener must hear 0: the proxy passes on the event
           // but puts its own duration in place of the channel's value.
           log.push_back("duration " + Who(self, p.get()) + " " + std::to_string(d.total_seconds()));
         });
       },
       [](SpyChannel& s) { s.duration(s.shared_from_this(), boost::posix_time::seconds(42)); }, "duration proxy 0"},
  };
  // All rows use the same proxy. The end reports near the bottom of the table do not stop the
  // relay, since the duration row after them is still heard.
  for (const Relayed& row : table) {
    std::vector<std::string> log;
    // The connection is declared after the log and so released first; it also ends with the row,
    // so no listener is left over for the next one.
    const boost::shared_ptr<void> keep = row.listen(*proxy, log);
    row.fire(*spy);
    // The list must hold exactly one entry, so a report relayed twice fails as well.
    EXPECT_EQ(log, std::vector<std::string>{row.heard}) << row.name;
  }
}

TEST_F(ProxyTest, ChannelUpdatedComesFromTheProxyOnlyWhenTheNormalStateIsEntered) {
  int updated = 0;
  // The proxy was created in the fixture, before this listener was connected, so nothing from its
  // creation is counted.
  const auto keep = proxy->ConnectOnChannelUpdated([&](Channel::Ptr) { ++updated; });
  // The channel's own update is swallowed. The proxy raises this report for its own reasons, not
  // as a relay.
  spy->updated(spy);
  EXPECT_EQ(updated, 0);
  // Move and park reports are never the proxy's: connecting works, nothing comes.
  int moved = 0;
  const auto move = proxy->ConnectOnMoveStatus([&](Channel::Ptr, const std::wstring&) { ++moved; });
  const auto park = proxy->ConnectOnParkStatus([&](Channel::Ptr, const std::wstring&) { ++moved; });
  // Callers keep and release these handles like those of any other report, so they must not be
  // empty even though nothing arrives.
  EXPECT_TRUE(move && park);
}

TEST_F(ProxyTest, DurationRunsFromTheFirstConnectedReportAndDoesNotRestart) {
  // Before the call has connected the answer is a real zero and not a special value such as
  // not_a_date_time.
  EXPECT_EQ(proxy->GetDuration(), boost::posix_time::time_duration(0, 0, 0));
  spy->stateChanged(spy);  // still connecting
  EXPECT_EQ(proxy->GetDuration(), boost::posix_time::time_duration(0, 0, 0));
  // The report carries just the channel, so the state has to be set before the signal is raised.
  spy->state = Channel::StateConnected;
  spy->stateChanged(spy);
  rig.timers.Advance(2500);
  // A second connected report, as after a hold, must not reset the start: a restart would make the
  // next line read 0 and not 2.5 s.
  spy->stateChanged(spy);
  EXPECT_EQ(proxy->GetDuration(), boost::posix_time::milliseconds(2500));
}

// A call that has ended while something still holds its proxy (a row
// fading out, a client slow to let go) gives its media back, and goes on
// doing so, every 10 s from its stop; never before it, never after the
// proxy is gone.
TEST_F(ProxyTest, AStoppedCallsMediaAreReleasedEveryTenSecondsWhileItsProxyIsHeld) {
  // Counts the releases since the previous call. The expectations below are per step and rely on
  // Took() handing over its notes and starting afresh.
  const auto released = [this] {
    const std::vector<std::string> took = rig.Took();
    return std::count(took.begin(), took.end(), "ReleaseMedia");
  };
  // Three periods long, so a release timer started with the call and not with its stop would show
  // here.
  rig.timers.Advance(30000);
  EXPECT_EQ(released(), 0) << "a live call keeps its media";
  int stops = 0;
  const auto keep = proxy->ConnectOnStopped([&](mdl::IStoppable&) { ++stops; });
  // Ending the spy raises its stop report, and the ten seconds run from that moment.
  spy->End();
  EXPECT_EQ(stops, 1);
  struct Step {
    std::uint64_t ms;
    long releases;
  };
  // Measured from the stop, the steps end at 9.9, 10, 19.999, 20 and 30 s. The releases fall at
  // 10, 20 and 30 s, so the steps just before a mark must find none.
  const Step steps[] = {{9900, 0}, {100, 1}, {9999, 0}, {1, 1}, {10000, 1}};
  for (const Step& step : steps) {
    rig.timers.Advance(step.ms);
    EXPECT_EQ(released(), step.releases) << "after " << step.ms << " ms more";
  }
  // A stop reported again starts no second chain.
  spy->stopped(*spy);
  // A second chain started at 30 s would also fire at 40 s and make this count 2.
  rig.timers.Advance(10000);
  EXPECT_EQ(released(), 1);
  // Drops the last reference to the proxy; the listener handle does not keep it alive. The chain
  // must end with it, even with a release already scheduled.
  proxy.reset();
  rig.timers.Advance(30000);
  EXPECT_EQ(released(), 0);
}

// --- failures ---

TEST_F(ProxyTest, AMediaFailureReachesTheCallerAndTheProxyKeepsWorking) {
  // Names the entry at which the spy throws. The exception here is RidiZoziveviz, which the proxy
  // hands to the caller without ending its machine.
  spy->throwFrom = "media ResumeMedia";
  EXPECT_THROW(proxy->ResumeMedia(), RidiZoziveviz);
  spy->throwFrom = "media SuspendMedia";
  EXPECT_THROW(proxy->SuspendMedia(), RidiZoziveviz);
  spy->took.clear();
  proxy->HoldClick();
  // After two failures a request still gets through, and below the state text still comes from the
  // channel.
  EXPECT_EQ(spy->took, std::vector<std::string>{"HoldClick"});
  EXPECT_EQ(proxy->GetStateText(), L"Spied");
}

TEST_F(ProxyTest, AfterTheMachineEndedTheProxyAnswersAsAnEndedCallAndDropsRequests) {
  // This time the spy throws a std::runtime_error from an ordinary request. The caller gets that
  // one too, but it ends the proxy's machine, unlike a media failure.
  spy->throwFrom = "Hangup";
  EXPECT_THROW(proxy->Hangup(), std::runtime_error);
  // The spy's state was not changed, so this answer is the proxy's own from now on.
  EXPECT_EQ(proxy->GetState(), Channel::StateDisconnected);
  EXPECT_TRUE(proxy->IsTerminated());
  // The ended call is terminated and still counts as active; both answers are fixed here together.
  EXPECT_TRUE(proxy->IsStateActive());
  EXPECT_EQ(proxy->GetStateText(), L"--UNKNOWN--");
  EXPECT_EQ(proxy->CanHold(), kRefused);
  EXPECT_FALSE(proxy->CanHangup());
  spy->took.clear();
  // An operation with a result is refused, while a click without one is dropped silently. The spy
  // must see neither.
  EXPECT_EQ(proxy->Hold(), kRefused);
  proxy->HangupClick();
  EXPECT_TRUE(spy->took.empty());
  // The identity stays.
  EXPECT_EQ(proxy->GetId(), L"proxy-spy");
}

// --- the manager hands out proxies ---

TEST(ProxyFromTheManager, EveryOrdinaryCallIsItsProxyAndTheManagerReportsThatObject) {
  CallRig rig;
  // The manager is started before a call is requested from it.
  rig.manager.Start();
  std::vector<Channel::Ptr> added;
  // Connected before the call is created, because the call is reported as added while
  // CreateOutgoing is still running.
  const auto keep = rig.manager.ConnectOnChannelAdded([&](Channel::Ptr c) { added.push_back(c); });
  const Channel::Ptr call = rig.manager.CreateOutgoing(CallRig::Caller(), false);
  // Asserted, because the lines below use the pointer.
  ASSERT_TRUE(call);
  EXPECT_NE(dynamic_cast<mdl::LocalCallChannelProxy*>(call.get()), nullptr);
  // Compares pointers: the listener gets one report, and it carries the same object the caller
  // received, not the channel behind it.
  EXPECT_EQ(added, std::vector<Channel::Ptr>{call});
  // Looking the call up by its id must also give the proxy, so callers cannot end up holding two
  // objects for one call.
  EXPECT_EQ(rig.manager.GetChannel(call->GetId()), call);
  std::vector<Channel::Ptr> changed;
  const auto state = rig.manager.ConnectOnCallStateChanged([&](Channel::Ptr c) { changed.push_back(c); });
  call->HangupClick();
  // Gives the hung-up call six seconds to finish, so that its state reports and its removal have
  // taken place before the checks.
  rig.timers.Advance(6000);
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(changed.empty());
  for (const auto& c : changed) EXPECT_EQ(c, call);
  // The test still holds the proxy through several pointers, so the count shows that the manager
  // has given the call up on its own side.
  EXPECT_EQ(rig.manager.GetChannelCount(), 0u);
}

}  // namespace proxy_test
