/*
 * These tests run client subscriptions of a DumRig against a scripted sipp peer or an in-process
 * raw TCP server. Handler objects record what the callbacks report, and each test turns the glib
 * loop until that record meets a condition, then checks it against what the peer saw. Watcher is
 * the common base, and the later handlers override only the callbacks in which they differ. A
 * handler is registered for its event package before the SUBSCRIBE goes out, as the callbacks are
 * its only source of data.
 */
#include "resip/dum/client_subscription.h"

#include <gtest/gtest.h>

#include <chrono>

#include "dum_rig.h"
#include "raw_sip_peer.h"
#include "resip/dum/keep_alive_manager.h"
#include "resip/multipart_mixed_contents.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

class Watcher : public resip::ClientSubscriptionHandler {
 public:
  void onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override {
    // Accepted but not recorded, so that types holds the NOTIFYs of the active state alone.
    h->acceptUpdate(200);
  }
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool) override {
    const resip::Contents* body = notify.getContents();
    // A NOTIFY without a body adds an entry too, which makes the size of types the count of active
    // NOTIFYs.
    types.push_back(body ? resip::Data::from(body->getType()).str() : "");
    // The presence list test expects two parts from a multipart/related body, so this cast has to
    // succeed for that type as well as for multipart/mixed. Any other body leaves the earlier
    // count in place.
    if (const auto* multipart = dynamic_cast<const resip::MultipartMixedContents*>(body)) {
      parts = multipart->parts().size();
    }
    h->acceptUpdate(200);
    // The NOTIFY is accepted before the subscription is ended. Comparing with exactly 2 asks for
    // the end once, even when further active NOTIFYs arrive.
    if (types.size() == 2) h->end();
  }
  void onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override {
    h->acceptUpdate(200);
  }
  // Minus one declines a retry, so a failed SUBSCRIBE ends the subscription instead of prolonging
  // the test.
  int onRequestRetry(resip::ClientSubscriptionHandle, int, const resip::SipMessage&) override { return -1; }
  void onTerminated(resip::ClientSubscriptionHandle, const resip::SipMessage* msg) override {
    terminated = true;
    // The end may come with a request (the last NOTIFY), with a response, or with no message at
    // all. Only the first sets the flag, and the null test has to precede isRequest().
    byNotify = msg && msg->isRequest();
  }
  void onNewSubscription(resip::ClientSubscriptionHandle, const resip::SipMessage&) override { ++started; }

  std::vector<std::string> types;
  std::size_t parts = 0;
  int started = 0;
  bool terminated = false;
  bool byNotify = false;
};

// The scripted notifier sends a pidf body and then a multipart/related one. The second makes
// Watcher end the subscription, and the test passes only if the end is then reported with a
// request rather than with a response or a time-out.
TEST(SubscriptionTest, APresenceListSubscriptionTakesPidfAndRlmiNotifiesAndEndsWithTheLastOne) {
  dumtest::DumRig rig;
  // A request whose method is outside the profile is refused, so NOTIFY has to be listed before
  // the notifier can deliver anything.
  rig.master->addSupportedMethod(resip::NOTIFY);
  // This governs which bodies are taken in a NOTIFY. What the SUBSCRIBE announces in its Accept
  // header is filled in separately below, and the two lists have to agree.
  for (const char* sub : {"pidf+xml", "rlmi+xml"}) rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", sub));
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("multipart", "related"));
  Watcher watcher;
  rig.dum.addClientSubscriptionHandler("presence", &watcher);
  rig.dum.process();
  sipfixture::SippPeer sipp("uas_events.xml");

  auto subscribe = rig.dum.makeSubscription(
      resip::NameAddr(resip::Data("<sip:buddies@" + sipp.Address() + ";transport=tcp>")), rig.profile, "presence");
  for (const char* sub : {"pidf+xml", "rlmi+xml"}) subscribe->header(resip::h_Accepts).push_back(resip::Mime("application", sub));
  subscribe->header(resip::h_Accepts).push_back(resip::Mime("multipart", "related"));
  // The eventlist option tag tells the notifier that this subscriber understands notifications for
  // a whole list. Without it a notifier should not answer with list state.
  subscribe->header(resip::h_Supporteds).push_back(resip::Token("eventlist"));
  rig.dum.send(subscribe);

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watcher.terminated; }, 15s)) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(watcher.started, 1);
  ASSERT_EQ(watcher.types.size(), 2u);
  EXPECT_EQ(watcher.types[0], "application/pidf+xml");
  // Only the start is compared, since parameters such as the boundary may follow the type.
  EXPECT_EQ(watcher.types[1].rfind("multipart/related", 0), 0u) << watcher.types[1];
  EXPECT_EQ(watcher.parts, 2u);
  EXPECT_TRUE(watcher.byNotify);
  // sipp may need a moment to exit after its last message, so its result is read once it has
  // stopped.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// Shows the associations the usages hold.
class VisibleKeepAlive : public resip::KeepAliveManager {
 public:
  // A reference, not a copy: the test looks at it again after each change and sees the map as it
  // then is.
  const NetworkAssociationMap& associations() const { return mNetworkAssociations; }
};

// Keeps every subscription until the test ends it.
class Holder : public Watcher {
 public:
  // Unlike the base, this neither records body types nor ends the subscription after the second
  // NOTIFY.
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override {
    ++updates;
    h->acceptUpdate(200);
  }
  // Handles are kept in the order in which the subscriptions start, which need not be the order of
  // sending. Tests can therefore end "one of them" but should not assume which one held[0] is.
  void onNewSubscription(resip::ClientSubscriptionHandle h, const resip::SipMessage&) override { held.push_back(h); }
  void onTerminated(resip::ClientSubscriptionHandle, const resip::SipMessage*) override { ++ended; }

  std::vector<resip::ClientSubscriptionHandle> held;
  int updates = 0;
  int ended = 0;
};

// Both subscriptions go to the same address, port and transport, so they have one network target.
// The test follows its reference count from 2 to 1 to the removal of the entry.
TEST(SubscriptionTest, TwoSubscriptionsTowardsOnePeerShareOneKeepAliveUntilBothEnd) {
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  for (const char* sub : {"pidf+xml", "rlmi+xml"}) rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", sub));
  rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("multipart", "related"));
  auto keepAlive = std::make_unique<VisibleKeepAlive>();
  // Taken before the pointer is moved away. The object itself stays where it is on the heap, so
  // the reference holds for as long as the rig keeps its manager.
  const VisibleKeepAlive& associations = *keepAlive;
  rig.dum.setKeepAliveManager(std::move(keepAlive));
  Holder holder;
  rig.dum.addClientSubscriptionHandler("presence", &holder);
  rig.dum.process();
  // With "-m 2" sipp exits after two calls, one for each subscription, which the wait for its end
  // at the bottom relies on.
  sipfixture::SippPeer sipp("uas_events.xml", {"-m", "2"});

  for (const char* list : {"buddies", "team"}) {
    auto subscribe = rig.dum.makeSubscription(
        resip::NameAddr(resip::Data("<sip:" + std::string(list) + "@" + sipp.Address() + ";transport=tcp>")),
        rig.profile, "presence");
    for (const char* sub : {"pidf+xml", "rlmi+xml"}) subscribe->header(resip::h_Accepts).push_back(resip::Mime("application", sub));
    subscribe->header(resip::h_Accepts).push_back(resip::Mime("multipart", "related"));
    subscribe->header(resip::h_Supporteds).push_back(resip::Token("eventlist"));
    rig.dum.send(subscribe);
  }
  // Two subscriptions with two NOTIFYs each make 4 updates. An early end stops the wait too, so
  // that the checks below show the state instead of the time running out.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return holder.updates == 4 || holder.ended > 0; }, 15s))
      << sipp.Messages() << sipp.Errors();
  ASSERT_EQ(holder.held.size(), 2u);
  ASSERT_EQ(associations.associations().size(), 1u);
  const auto& [target, info] = *associations.associations().begin();
  EXPECT_EQ(target.getPort(), sipp.Port());
  EXPECT_EQ(info.refCount, 2);
  // The subscriptions run over TCP, so the interval has to be the profile's stream value.
  EXPECT_EQ(info.keepAliveInterval, rig.profile->getKeepAliveTimeForStream());

  // Ending the first one may only lower the count: the entry has to stay, or the other
  // subscription would lose its keep-alives. The count is read after onTerminated has been seen,
  // not straight after end().
  holder.held[0]->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return holder.ended == 1; }, 10s)) << sipp.Messages();
  ASSERT_EQ(associations.associations().size(), 1u);
  EXPECT_EQ(associations.associations().begin()->second.refCount, 1);

  holder.held[1]->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return holder.ended == 2; }, 10s)) << sipp.Messages();
  EXPECT_TRUE(associations.associations().empty());
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// Retries when the notifier says when, and reports a NOTIFY that does not
// follow the 2xx.
class PatientWatcher : public Watcher {
 public:
  int onRequestRetry(resip::ClientSubscriptionHandle, int seconds, const resip::SipMessage&) override {
    asked.push_back(seconds);
    failedAt = std::chrono::steady_clock::now();
    // Returning the notifier's own number asks for the retry after that many seconds.
    return seconds;
  }
  void onNotifyNotReceived(resip::ClientSubscriptionHandle h) override {
    ++missing;
    missingAt = std::chrono::steady_clock::now();
    // The default handling still runs after the note is taken, and the test goes on to wait for
    // the subscription's end.
    resip::ClientSubscriptionHandler::onNotifyNotReceived(h);
  }
  std::vector<int> asked;
  int missing = 0;
  std::chrono::steady_clock::time_point failedAt, missingAt;
};

// The script refuses the first SUBSCRIBE with a delay of one second and accepts the next without
// sending a NOTIFY. No subscription therefore ever starts, and the end comes without a request.
TEST(SubscriptionTest, ARetryAfterNSecondsIsSentThenAMissingNotifyIsReportedAfter128T1) {
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  // With the usual T1 of 500 ms the same wait would be 64 s, far beyond the 15 s allowed below.
  rig.dum.setSipT1(20);  // the NOTIFY wait is 128 x 20 ms
  PatientWatcher watcher;
  rig.dum.addClientSubscriptionHandler("presence", &watcher);
  rig.dum.process();
  sipfixture::SippPeer sipp("uas_subscribe_silent.xml");

  // Read before the SUBSCRIBE is sent, so the lower bound of 3560 ms covers the whole course.
  const auto start = std::chrono::steady_clock::now();
  rig.dum.send(rig.dum.makeSubscription(
      resip::NameAddr(resip::Data("<sip:buddy@" + sipp.Address() + ";transport=tcp>")), rig.profile, "presence"));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watcher.terminated; }, 15s)) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(watcher.asked, std::vector<int>{1});
  EXPECT_EQ(watcher.missing, 1);
  EXPECT_FALSE(watcher.byNotify);
  EXPECT_EQ(watcher.started, 0);
  // One second to the retry, then 2.56 s for the NOTIFY.
  EXPECT_GE(watcher.missingAt - start, 1000ms + 2560ms);
  // The upper bound counts from the refusal, which leaves out the time taken to connect and be
  // refused. It comes to 3560 ms plus 1500 ms of slack, 5060 ms in all.
  EXPECT_LT(watcher.missingAt - watcher.failedAt, 1000ms + 2560ms + 1500ms);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// A notifier that hangs with its connection open: it answers the first
// SUBSCRIBE (200 and a NOTIFY, 2 s granted so that sofia refreshes soon)
// and then reads and answers nothing more on that connection, which stays
// up; it serves any connection made after it. The refresh's own time-out
// (64 T1, here 3.2 s) shuts the connection, and the retry reaches the
// notifier over a new one, whichever the notifier's route: directly to its
// Contact, or over its Record-Route. Before, every retry went over the
// dead connection.
TEST(SubscriptionTest, ARequestLeftUnansweredIsSentAgainOverANewConnection) {
  // Each round has its own rig, server and counters, so the second route starts without a
  // connection left from the first.
  for (const bool recordRoute : {false, true}) {
    SCOPED_TRACE(recordRoute ? "over its Record-Route" : "to its Contact");
    dumtest::DumRig rig;
    rig.master->addSupportedMethod(resip::NOTIFY);
    rig.dum.setSipT1(50);
    class Retrying : public Holder {
     public:
      int onRequestRetry(resip::ClientSubscriptionHandle, int, const resip::SipMessage& response) override {
        // Only time-outs (408) are counted, but the 0 returned below asks for an immediate retry
        // whatever the failure was.
        timedOut += response.header(resip::h_StatusLine).responseCode() == 408 ? 1 : 0;
        return 0;
      }
      int timedOut = 0;
    } watcher;
    rig.dum.addClientSubscriptionHandler("presence", &watcher);
    rig.dum.process();
    int subscribes = 0;
    int cseq = 0;
    // Declared before it is filled because the callback refers to the server itself, for its port
    // and its number of connections.
    std::unique_ptr<sipfixture::RawServer> server;
    server = std::make_unique<sipfixture::RawServer>([&](const std::string& request) -> std::string {
      if (request.compare(0, 10, "SUBSCRIBE ") != 0) return "";
      ++subscribes;
      // Hung: the first connection answers nothing after its first SUBSCRIBE.
      if (subscribes > 1 && server->Connections() == 1) return "";
      const std::string self = "sip:buddy@127.0.0.1:" + std::to_string(server->Port()) + ";transport=tcp";
      const std::string route = recordRoute ? "Record-Route: <" + self + ";lr>\r\n" : "";
      std::string out = sipfixture::RawServer::ResponseHead(request, "200 OK", "hung") + route + "Contact: <" + self +
                        ">\r\nExpires: 2\r\nContent-Length: 0\r\n\r\n";
      std::string target = sipfixture::RawClient::Header(request, "Contact");
      // Takes what stands between the angle brackets: in "<sip:a@h:1>;q=1" they are at 0 and 10,
      // so the 9 characters from 1 on remain.
      target = target.substr(target.find('<') + 1, target.find('>') - target.find('<') - 1);
      std::string from = sipfixture::RawClient::Header(request, "To");
      // The first SUBSCRIBE has no To tag, while a refresh carries the one it was given. The tag
      // is the one handed to ResponseHead, so that the NOTIFY belongs to the same dialog as the
      // 200.
      if (from.find(";tag=") == std::string::npos) from += ";tag=hung";
      // Each NOTIFY needs a higher CSeq within the dialog and a branch of its own, or it could be
      // taken for a repeat of the previous one.
      const std::string number = std::to_string(++cseq);
      // The NOTIFY follows the 200 in the same string, so the 200 is read first. From and To
      // change places because the notifier is now the sender.
      out += "NOTIFY " + target + " SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:" + std::to_string(server->Port()) +
             ";branch=z9hG4bK-n" + number + "\r\nFrom: " + from + "\r\nTo: " +
             sipfixture::RawClient::Header(request, "From") + "\r\nCall-ID: " +
             sipfixture::RawClient::Header(request, "Call-ID") + "\r\nCSeq: " + number +
             " NOTIFY\r\nMax-Forwards: 70\r\n" + route + "Contact: <" + self +
             ">\r\nEvent: presence\r\nSubscription-State: active;expires=2\r\nContent-Length: 0\r\n\r\n";
      return out;
    });
    rig.dum.send(rig.dum.makeSubscription(
        resip::NameAddr(resip::Data("<sip:buddy@127.0.0.1:" + std::to_string(server->Port()) + ";transport=tcp>")),
        rig.profile, "presence"));
    // The server works only while it is pumped, hence the call inside the condition. The first
    // update comes over the old connection, so a second one along with a second connection shows
    // that the retry was served.
    const bool served = testsupport::RunLoopUntil(
        [&] {
          server->Pump();
          return server->Connections() >= 2 && watcher.updates >= 2;
        },
        20s);
    // Not an ASSERT, so that a failure on one route still lets the subscriptions be ended and the
    // other route be tried.
    EXPECT_TRUE(served) << "connections " << server->Connections() << ", SUBSCRIBEs " << subscribes << ", updates "
                        << watcher.updates << ", time-outs " << watcher.timedOut;
    EXPECT_GE(watcher.timedOut, 1);
    EXPECT_EQ(watcher.ended, 0);
    for (auto& h : watcher.held) {
      // A handle can outlast its subscription, so it is tested before use.
      if (h.isValid()) h->end(true);
    }
  }
}

// Counts the ends of its subscriptions' connections.
class FlowWatcher : public Holder {
 public:
  void onFlowTerminated(resip::ClientSubscriptionHandle h) override {
    ++flowsTerminated;
    // Noted during the callback itself, to show that the subscription still exists when the loss
    // of its connection is told.
    stillValid = h.isValid();
  }
  int flowsTerminated = 0;
  bool stillValid = false;
};

// The notifier sends one NOTIFY and then closes the connection. That must be reported without
// ending the subscription, since a lost connection is not a termination.
TEST(SubscriptionTest, TheEndOfTheConnectionItsNotifiesCameOverIsToldOnce) {
  dumtest::DumRig rig;
  rig.master->addSupportedMethod(resip::NOTIFY);
  FlowWatcher watcher;
  rig.dum.addClientSubscriptionHandler("app-config-data", &watcher);
  rig.dum.process();
  sipfixture::SippPeer sipp("uas_subscription_then_gone.xml");
  rig.dum.send(rig.dum.makeSubscription(
      resip::NameAddr(resip::Data("<sip:alice@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      "app-config-data"));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watcher.flowsTerminated > 0; }, 15s))
      << sipp.Messages() << sipp.Errors();
  // The end is seen as the connection closes, while sipp may still be
  // ending.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(watcher.updates, 1);
  EXPECT_TRUE(watcher.stillValid);
  // The subscription is the handler's to end; the next rounds of the flow
  // check report nothing more.
  testsupport::RunLoopFor(1500ms);
  EXPECT_EQ(watcher.flowsTerminated, 1);
  EXPECT_EQ(watcher.ended, 0);
}

}  // namespace
