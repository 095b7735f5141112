#include "engine/subscription/subscription.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "brisolutils/notification_centre.h"
#include "engine/subscription/isubscription_usage.h"
#include "engine/subscription/subscription_uac.h"
#include "engine/subscription/subscription_usage_base.h"
#include "resip/contents.h"
#include "resip/parse_exception.h"
#include "resip/sip_message.h"
#include "sip_manager/xml/xml_exceptions.h"
#include "resip/dum/test/dum_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;

class PlainUsage : public mdl::SubscriptionUsageBase<mdl::ISubscriptionUsage> {
 public:
  using SubscriptionUsageBase::SubscriptionUsageBase;
};

// A subscriber of "app-config-data" over the real client handler, with a
// text/plain body on its SUBSCRIBEs, against a sipp notifier.
class SubscriptionRig {
 public:
  explicit SubscriptionRig(const std::string& scenario, mdl::ITimerSource& timers = mdl::GlibTimerSource())
      : uac(L"app-config-data", rig.dum, timers), sipp(scenario) {
    rig.master->addSupportedMethod(resip::NOTIFY);
    for (const char* sub : {"app-config-data", "unknown"}) {
      rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", sub));
    }
    rig.dum.addClientSubscriptionHandler("app-config-data", &uac);
    rig.dum.process();
  }

  std::unique_ptr<PlainUsage> Subscribe() {
    const auto body = resip::Contents::createContents(resip::Mime("text", "plain"), resip::Data("filter"));
    const resip::Uri target(resip::Data("sip:alice@" + sipp.Address() + ";transport=tcp"));
    return std::make_unique<PlainUsage>(uac.Subscribe(target, rig.profile, body.get()), mdl::NotificationCentre::Instance());
  }

  dumtest::DumRig rig;
  mdl::SubscriptionUac uac;
  sipfixture::SippPeer sipp;
};

std::string TypeOf(const resip::Contents& body) { return resip::Data::from(body.getType()).str(); }

TEST(SubscriptionDialogTest, OnlyBodiesItsReaderTookArePassedOnAndTheReasonOfTheEndIsKept) {
  SubscriptionRig s("uas_subscription_answers.xml");
  std::unique_ptr<PlainUsage> usage = s.Subscribe();
  std::vector<std::string> bodies;
  std::optional<std::pair<long, std::wstring>> ended;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents* body) {
    ASSERT_TRUE(body);
    if (TypeOf(*body) != "application/app-config-data") throw mdl::ISubscription::UnknownMediaTypeException();
    std::string text = body->getBodyData().str();
    text.erase(text.find_last_not_of("\r\n") + 1);
    if (text.find('{') == std::string::npos) throw std::runtime_error("not JSON");
    bodies.push_back(text);
  });
  auto terminated = usage->ConnectOnTerminated([&](long code, const std::wstring& reason) { ended.emplace(code, reason); });

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended.has_value(); }, 15s)) << s.sipp.Messages();
  EXPECT_EQ(ended->first, 0);
  EXPECT_EQ(ended->second, L"deactivated");
  EXPECT_EQ(bodies, std::vector<std::string>{"{\"changedField\":\"OTHER\"}"});
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !s.sipp.Running(); }, 5s));
  EXPECT_TRUE(s.sipp.Passed()) << s.sipp.Messages() << s.sipp.Errors();
}

TEST(SubscriptionDialogTest, AStopUnsubscribesWithTheBodyAndReportsOnlyOnceTheServerHasEndedIt) {
  SubscriptionRig s("uas_subscription_stop.xml");
  std::unique_ptr<PlainUsage> usage = s.Subscribe();
  bool notified = false;
  int stopped = 0;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) { notified = true; });
  auto done = usage->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  bool terminated = false;
  auto ended = usage->ConnectOnTerminated([&](long, const std::wstring&) { terminated = true; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notified; }, 15s)) << s.sipp.Messages();

  usage->Stop();
  EXPECT_EQ(stopped, 0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !s.sipp.Running(); }, 10s)) << s.sipp.Messages();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return stopped > 0; }, 2s));
  EXPECT_EQ(stopped, 1);
  EXPECT_FALSE(terminated);
  EXPECT_TRUE(s.sipp.Passed()) << s.sipp.Messages() << s.sipp.Errors();
}

// A server that never answers the un-SUBSCRIBE: the stop ends by itself
// after its guard, and a second Stop meanwhile ends it at once.
class SilentStopTest : public testing::TestWithParam<bool> {};

TEST_P(SilentStopTest, AStopTheServerNeverAnswersEndsAfterItsGuardOrASecondStop) {
  const bool stopTwice = GetParam();
  testsupport::ManualTimerSource timers;
  SubscriptionRig s("uas_subscription_stop_silent.xml", timers);
  std::unique_ptr<PlainUsage> usage = s.Subscribe();
  bool notified = false;
  int stopped = 0;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) { notified = true; });
  auto done = usage->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notified; }, 15s)) << s.sipp.Messages();

  usage->Stop();
  // The un-SUBSCRIBE reaches sipp, which never answers it, before the
  // guard's clock moves: a fixed wait could end before it left on a busy
  // machine, and the guard then ended a stop that was never sent.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return s.sipp.Messages().find("Expires: 0") != std::string::npos; }, 10s))
      << s.sipp.Messages();
  if (stopTwice) {
    usage->Stop();
    EXPECT_EQ(stopped, 0);
    timers.Advance(0);
  } else {
    timers.Advance(mdl::Subscription::kStopGuardMs - 1);
    EXPECT_EQ(stopped, 0);
    timers.Advance(1);
  }
  EXPECT_EQ(stopped, 1);
  timers.Advance(mdl::Subscription::kStopGuardMs);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !s.sipp.Running(); }, 10s));
  EXPECT_EQ(stopped, 1);
  EXPECT_TRUE(s.sipp.Passed()) << s.sipp.Messages() << s.sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(Ways, SilentStopTest, testing::Bool());

// How long a stop takes by what the notifier does with the un-SUBSCRIBE. A
// sign-out stops every subscription at once and the exit waits 5 s at most
// for the whole of it (the un-REGISTER follows): no notifier may hold it
// anywhere near that. An answer ends the stop; after a 200 the terminating
// NOTIFY is waited for a moment only (RFC 6665 lets the subscriber take the
// subscription as ended without it).
struct PeerStop {
  const char* what;
  const char* scenario;
  unsigned stopsAfterMs;  // on the subscription's clock, once the peer has done its part
};

void PrintTo(const PeerStop& row, std::ostream* os) { *os << row.what; }

class StopByPeerTest : public testing::TestWithParam<PeerStop> {};

TEST_P(StopByPeerTest, TheStopEndsOnTheAnswerOrSoonAfterWhateverThePeerDoes) {
  const PeerStop& row = GetParam();
  testsupport::ManualTimerSource timers;
  SubscriptionRig s(row.scenario, timers);
  std::unique_ptr<PlainUsage> usage = s.Subscribe();
  bool notified = false;
  int stopped = 0;
  bool terminated = false;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) { notified = true; });
  auto done = usage->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  auto ended = usage->ConnectOnTerminated([&](long, const std::wstring&) { terminated = true; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notified; }, 15s)) << s.sipp.Messages();

  usage->Stop();
  EXPECT_EQ(stopped, 0);
  // The peer's part (the un-SUBSCRIBE taken, its answer read) is over
  // before the subscription's clock moves.
  const auto unsubscribed = [&] { return s.sipp.Messages().find("Expires: 0") != std::string::npos; };
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return stopped > 0 || (row.stopsAfterMs > 0 && unsubscribed() && timers.DueIn(row.stopsAfterMs)); }, 10s))
      << s.sipp.Messages();
  if (row.stopsAfterMs > 0) {
    timers.Advance(row.stopsAfterMs - 1);
    EXPECT_EQ(stopped, 0);
    timers.Advance(1);
  }
  EXPECT_EQ(stopped, 1);
  EXPECT_FALSE(terminated);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !s.sipp.Running(); }, 10s)) << s.sipp.Messages();
  timers.Advance(mdl::Subscription::kStopGuardMs);
  EXPECT_EQ(stopped, 1);
  // The peer saw no more than its scenario takes (the no-NOTIFY one a
  // second un-SUBSCRIBE: sofia sends it for a dialog let go while it waited).
  EXPECT_TRUE(s.sipp.Passed()) << s.sipp.Messages() << s.sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, StopByPeerTest,
    testing::Values(PeerStop{"notifies", "uas_subscription_stop.xml", 0},
                    PeerStop{"answers 481", "uas_subscription_stop_unknown.xml", 0},
                    PeerStop{"answers 200, never notifies", "uas_subscription_stop_no_notify.xml",
                             mdl::Subscription::kFinalNotifyWaitMs},
                    PeerStop{"never answers", "uas_subscription_stop_silent.xml", mdl::Subscription::kStopGuardMs}),
    [](const testing::TestParamInfo<PeerStop>& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The owner drops the usage from inside its updated signal (the subscription
// goes with it while its NOTIFY is being handled); the dialog is ended at the
// server rather than left to sofia, which would refresh it for good.
TEST(SubscriptionDialogTest, AnOwnerMayDropTheUsageInsideItsUpdatedSignalAndTheDialogEnds) {
  SubscriptionRig s("uas_subscription_orphan.xml");
  std::unique_ptr<PlainUsage> usage = s.Subscribe();
  int bodies = 0;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) {
    ++bodies;
    usage.reset();
  });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !s.sipp.Running(); }, 15s)) << s.sipp.Messages();
  EXPECT_FALSE(usage);
  EXPECT_EQ(bodies, 1);
  EXPECT_TRUE(s.sipp.Passed()) << s.sipp.Messages() << s.sipp.Errors();
}

struct Thrown {
  const char* what;
  void (*raise)();
  int code;
};

class RejectCodeTest : public testing::TestWithParam<Thrown> {};

TEST_P(RejectCodeTest, AReaderFailureBecomesItsAnswer) {
  int code = 0;
  try {
    GetParam().raise();
  } catch (...) {
    code = mdl::Subscription::RejectCodeOfCurrentException();
  }
  EXPECT_EQ(code, GetParam().code) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, RejectCodeTest,
    testing::Values(Thrown{"unknown type", [] { throw mdl::ISubscription::UnknownMediaTypeException(); }, 415},
                    Thrown{"xml parse", [] { throw XMLSAX::ParseException("bad"); }, 400},
                    Thrown{"xml internal", [] { throw XMLSAX::InternalException("setup"); }, 500},
                    Thrown{"sip parse", [] { throw resip::ParseException("bad", "f", 1); }, 400},
                    Thrown{"other", [] { throw std::runtime_error("x"); }, 500},
                    Thrown{"not an exception", [] { throw 7; }, 500}));

// The notifier goes away with its connection: the usage's owner hears the
// subscription has ended (code 0, so it subscribes again), and the dialog
// is let go rather than refreshed on a new connection for 600 s.
TEST(SubscriptionDialogTest, ALostConnectionEndsTheSubscriptionForItsOwner) {
  SubscriptionRig s("uas_subscription_then_gone.xml");
  std::unique_ptr<PlainUsage> usage = s.Subscribe();
  bool notified = false;
  std::vector<std::pair<long, std::wstring>> ends;
  auto updated = usage->ConnectOnUpdated([&](const resip::Contents*) { notified = true; });
  auto terminated = usage->ConnectOnTerminated([&](long code, const std::wstring& reason) { ends.emplace_back(code, reason); });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !ends.empty(); }, 15s)) << s.sipp.Messages();
  EXPECT_TRUE(notified);
  EXPECT_EQ(ends.front(), std::make_pair(0L, std::wstring(mdl::Subscription::kFlowTerminatedReason)));
  EXPECT_FALSE(usage->GetSubscription()->IsHandleValid());
  testsupport::RunLoopFor(1500ms);
  EXPECT_EQ(ends.size(), 1u);
  EXPECT_TRUE(s.sipp.Passed()) << s.sipp.Messages() << s.sipp.Errors();
}

// What the subscription answers when the SIP layer asks whether to send a
// refused SUBSCRIBE again: a busy or slow server is asked less and less
// often, never sooner than it said (up to 10 min); a refusal goes to the
// owner (-1).
TEST(SubscriptionRetryTest, ABusyServerIsAskedAgainLessOftenAndNeverBeforeItsRetryAfter) {
  struct Attempt {
    int code;
    int retryAfter;
    int answer;
  };
  struct Row {
    const char* what;
    std::vector<Attempt> attempts;
  };
  const std::vector<Row> rows = {
      {"unavailable", {{503, 0, 10}, {503, 0, 20}, {503, 0, 40}, {503, 0, 80}, {503, 0, 160}, {503, 0, 300},
                       {503, 0, 300}}},
      {"timed out", {{408, 0, 10}, {408, 0, 20}, {503, 0, 40}}},
      {"a Retry-After is the floor", {{503, 45, 45}, {503, 45, 45}, {503, 45, 45}, {503, 45, 80}}},
      {"a long Retry-After", {{503, 500, 500}, {503, 0, 20}}},
      // A server naming an hour or a day keeps the list away 10 min at most.
      {"a Retry-After past the bound", {{503, 86400, 600}, {503, 3600, 600}, {503, 900, 600}}},
      {"another code with a Retry-After", {{500, 30, 30}, {486, 5, 20}}},
      {"refusals", {{500, 0, -1}, {403, 0, -1}, {481, 0, -1}, {503, 0, 10}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::ManualTimerSource timers;
    dumtest::DumRig rig;
    mdl::SubscriptionUac uac(L"app-config-data", rig.dum, timers);
    mdl::Subscription subscription(uac, resip::Uri(resip::Data("sip:alice@127.0.0.1")), rig.profile, timers);
    for (const Attempt& attempt : row.attempts) {
      resip::SipMessage response;
      response.header(resip::h_StatusLine) = resip::StatusLine(attempt.code, resip::Data("No"));
      EXPECT_EQ(subscription.onRequestRetry(resip::ClientSubscriptionHandle(), attempt.retryAfter, response),
                attempt.answer)
          << attempt.code << " " << attempt.retryAfter;
    }
  }
}

// A NOTIFY shows the server is back: the next busy answer waits the first
// delay again.
TEST(SubscriptionRetryTest, ANotifyStartsTheWaitsOver) {
  testsupport::ManualTimerSource timers;
  dumtest::DumRig rig;
  mdl::SubscriptionUac uac(L"app-config-data", rig.dum, timers);
  mdl::Subscription subscription(uac, resip::Uri(resip::Data("sip:alice@127.0.0.1")), rig.profile, timers);
  resip::SipMessage busy;
  busy.header(resip::h_StatusLine) = resip::StatusLine(503, resip::Data("Busy"));
  EXPECT_EQ(subscription.onRequestRetry(resip::ClientSubscriptionHandle(), 0, busy), 10);
  EXPECT_EQ(subscription.onRequestRetry(resip::ClientSubscriptionHandle(), 0, busy), 20);
  resip::SipMessage notify;
  subscription.onUpdatePending(resip::ClientSubscriptionHandle(), notify, false);
  EXPECT_EQ(subscription.onRequestRetry(resip::ClientSubscriptionHandle(), 0, busy), 10);
}

}  // namespace
