// The subscription to the user's calls on all devices after it ends: the
// calls it reported end with it, and the list is subscribed again by
// itself, whatever ended it, on growing steps (30 s, 60 s, 120 s ...), one
// SUBSCRIBE a step; a list that stays up for 10 min starts the steps over,
// and so does a stop. The SUBSCRIBE dialogs are played by the test (their
// NOTIFYs fed as the SIP layer hands them over), the clock moved by hand.

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "brisolutils/notification_centre.h"
#include "engine/mycalls/remote_call_manager.h"
#include "engine/subscription/dialog_subscription.h"
#include "engine/subscription/idialog_uac.h"
#include "engine/subscription/subscription_uac.h"
#include "engine/subscription/test/fake_subscription.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/header_field_value.h"
#include "resip/mime.h"
#include "resip/name_addr.h"
#include "resip/stack/sip_stack.h"
#include "sip_manager/bodies/dialog_info_contents.h"
#include "support/manual_timer_source.h"

namespace remote_call_list_life_test {

// One SUBSCRIBE dialog of the call list, its NOTIFYs fed by the test.
class PlayedCallList : public mdl::DialogSubscription {
 public:
  using DialogSubscription::DialogSubscription;
  ~PlayedCallList() override { *alive = false; }
  void Feed(const std::string& document) {
    const resip::HeaderFieldValue raw(document.data(), static_cast<unsigned>(document.size()));
    const mdl::DialogInfoContents body(raw, resip::Mime("application", "dialog-info+xml"));
    OnUpdated(&body);
  }
  void End(long code, const std::wstring& reason = L"") { OnTerminated(code, reason); }

  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class PlayedDialogs : public mdl::IDialogUac {
 public:
  PlayedDialogs(mdl::SubscriptionUac& uac, std::vector<std::string>& log) : uac_(uac), log_(log) {}
  std::unique_ptr<mdl::DialogSubscription> CreateDialogSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>&) override {
    log_.push_back("subscribe " + resip::Data::from(resource).str());
    auto played = boost::make_shared<subscriptiontest::FakeSubscription>(uac_, log_, "sip:ann@example.org");
    auto list = std::make_unique<PlayedCallList>(played, mdl::NotificationCentre::Instance());
    made.push_back({list.get(), list->alive});
    return list;
  }
  // The newest list, while it lives.
  PlayedCallList* List() const { return !made.empty() && *made.back().alive ? made.back().list : nullptr; }

  struct Made {
    PlayedCallList* list;
    std::shared_ptr<bool> alive;
  };
  std::vector<Made> made;

 private:
  mdl::SubscriptionUac& uac_;
  std::vector<std::string>& log_;
};

// The call list's full state: the desk phone's call, confirmed.
std::string DeskPhoneCall(int version) {
  return "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"" +
         std::to_string(version) +
         "\" state=\"full\" entity=\"sip:ann@example.org\"><dialog id=\"d1\" call-id=\"c1\" local-tag=\"l1\" "
         "remote-tag=\"r1\" direction=\"initiator\"><state>confirmed</state><local><identity>sip:ann@example.org"
         "</identity><target uri=\"sip:ann-desk@192.0.2.1\"/></local><remote><identity>sip:bob@example.org"
         "</identity><target uri=\"sip:bob@192.0.2.2\"/></remote></dialog></dialog-info>";
}

// The desk phone's call as kamailio tells it: the dialog `id` of Call-ID
// `callId` names its tags (and the sides' devices) only while it rings;
// once it talks, neither tag and the far side by its address of record.
std::string KamailioDocument(int version, const std::string& id, const std::string& callId, bool ringing) {
  const std::string tags = ringing ? " local-tag=\"l-" + id + "\" remote-tag=\"r-" + id + "\"" : "";
  return "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"" +
         std::to_string(version) + "\" state=\"full\" entity=\"sip:ann@example.org\"><dialog id=\"" + id +
         "\" call-id=\"" + callId + "\"" + tags + " direction=\"initiator\"><state>" +
         (ringing ? "early" : "confirmed") +
         "</state><remote><identity>sip:bob@example.org</identity><target uri=\"" +
         (ringing ? "sip:bob-phone@192.0.2.2" : "sip:bob@example.org") +
         "\"/></remote><local><identity>sip:ann@example.org</identity><target uri=\"sip:ann-desk@192.0.2.1\"/>"
         "</local></dialog></dialog-info>";
}

std::string EmptyDocument(int version) {
  return "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"" +
         std::to_string(version) + "\" state=\"full\" entity=\"sip:ann@example.org\"/>";
}

class RemoteCallListLife : public ::testing::Test {
 protected:
  RemoteCallListLife() {
    account.addressOfRecord = resip::NameAddr(resip::Data("<sip:ann@example.org>"));
    created = manager.ConnectRemoteCallCreated([this](const mdl::IRemoteCallChannel::Ptr&) { seen.push_back("call"); });
    ended = manager.ConnectRemoteCallTerminated([this](const mdl::IRemoteCallChannel::Ptr&) { seen.push_back("end"); });
  }
  ~RemoteCallListLife() override { manager.Stop(); }
  std::size_t Subscribes() const {
    std::size_t n = 0;
    for (const std::string& line : log) n += line.rfind("subscribe ", 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(seen);
    log.clear();
    return taken;
  }

  testsupport::ManualTimerSource timers;
  resip::SipStack stack;
  resip::DialogUsageManager dum{stack};
  mdl::SubscriptionUac uac{L"dialog", dum, timers};
  std::vector<std::string> log;
  PlayedDialogs dialogs{uac, log};
  httptest::FakeSettings settings;
  httptest::FakeEngine engine{nullptr};
  httptest::FakeAccount account{engine, settings};
  mdl::RemoteCallManager manager{account, &dialogs, timers};
  std::vector<std::string> seen;
  mdl::RemoteCallManager::RemoteCallSignal::Connection created;
  mdl::RemoteCallManager::RemoteCallSignal::Connection ended;
};

// Whatever ends it: no NOTIFY (0), a dialog the server lost (481), a
// server time-out (504), a lost connection, a refusal (403), a server in
// trouble (500, 503), a NOTIFY that ends it ("deactivated").
TEST_F(RemoteCallListLife, AListThatEndsEndsItsCallsAndIsSubscribedAgainOnGrowingSteps) {
  struct End {
    long code;
    const wchar_t* reason;
  };
  for (const End& end : {End{0, L"nonotifycheck"}, End{481, L""}, End{504, L""}, End{0, L"flowterminated"},
                         End{403, L""}, End{500, L""}, End{503, L""}, End{0, L"deactivated"}}) {
    SCOPED_TRACE(end.code);
    manager.Start(resip::Uri(resip::Data("sip:ann@example.org")));
    ASSERT_NE(dialogs.List(), nullptr);
    dialogs.List()->Feed(DeskPhoneCall(0));
    ASSERT_EQ(manager.GetRemoteCalls().size(), 1u);
    EXPECT_TRUE(manager.GetRemoteCalls().front()->CanPickUp());
    Take();
    int version = 1;
    for (const unsigned step : {30000u, 60000u, 120000u}) {
      SCOPED_TRACE(step);
      dialogs.List()->End(end.code, end.reason);
      EXPECT_EQ(Take(), std::vector<std::string>{"end"}) << "the list is lost: its calls end";
      EXPECT_TRUE(manager.GetRemoteCalls().empty());
      timers.Advance(step - 1);
      EXPECT_EQ(Subscribes(), 0u) << "asked for again before its step";
      timers.Advance(1);
      EXPECT_EQ(Subscribes(), 1u);
      // The server's full state brings the call back, with its pick-up.
      dialogs.List()->Feed(DeskPhoneCall(version++));
      EXPECT_EQ(Take(), std::vector<std::string>{"call"});
      ASSERT_EQ(manager.GetRemoteCalls().size(), 1u);
      EXPECT_TRUE(manager.GetRemoteCalls().front()->CanPickUp());
    }
    // Up for 10 min: the next end waits the first step again.
    timers.Advance(600000);
    EXPECT_EQ(Subscribes(), 0u);
    dialogs.List()->End(end.code, end.reason);
    Take();
    timers.Advance(30000);
    EXPECT_EQ(Subscribes(), 1u);
    // Stopped (a sign-out): no retry, and the next start's end waits the
    // first step.
    Take();
    dialogs.List()->End(end.code, end.reason);
    manager.Stop();
    timers.Advance(600000);
    EXPECT_EQ(Subscribes(), 0u) << "no retry after a stop";
    Take();
  }
}

// An end while a retry waits, and a stop then a start: one SUBSCRIBE each,
// never two subscriptions at once.
TEST_F(RemoteCallListLife, OneSubscriptionAtATime) {
  manager.Start(resip::Uri(resip::Data("sip:ann@example.org")));
  dialogs.List()->End(481);
  Take();
  // Started anew while the retry waits (a new call-list address): the
  // retry goes.
  manager.Start(resip::Uri(resip::Data("sip:ann@example.org")));
  EXPECT_EQ(Subscribes(), 1u);
  dialogs.List()->Feed(DeskPhoneCall(0));
  Take();
  timers.Advance(600000);
  EXPECT_EQ(Subscribes(), 0u);
  std::size_t live = 0;
  for (const auto& made : dialogs.made) live += *made.alive ? 1 : 0;
  EXPECT_EQ(live, 1u);
}

// A talking call the next list re-lists without its tags (kamailio names
// them only while a call rings) keeps the pick-up of the same dialog the
// lost list had named them for: the pick-up stayed away until the next
// sign-in. Nothing is made up for another dialog, another Call-ID or a
// dialog that ended while the list was away, nor after a sign-out.
TEST_F(RemoteCallListLife, ACallListedAgainKeepsThePickUpItsDialogHadBefore) {
  struct Case {
    const char* what;
    const char* id;      // the dialog the next list re-lists
    const char* callId;  // its Call-ID
    int losses;          // lists lost before one answers
    bool signedOutBetween;
    bool pickUp;
  };
  for (const Case& c : {Case{"the same dialog", "d1", "c1", 1, false, true},
                        Case{"the same dialog after a second loss", "d1", "c1", 2, false, true},
                        Case{"another dialog of the call", "d2", "c1", 1, false, false},
                        Case{"the dialog id of another call", "d1", "c2", 1, false, false},
                        Case{"the same dialog after a sign-out", "d1", "c1", 1, true, false}}) {
    SCOPED_TRACE(c.what);
    manager.Start(resip::Uri(resip::Data("sip:ann@example.org")));
    dialogs.List()->Feed(KamailioDocument(0, "d1", "c1", true));
    dialogs.List()->Feed(KamailioDocument(1, "d1", "c1", false));
    ASSERT_EQ(manager.GetRemoteCalls().size(), 1u);
    ASSERT_TRUE(manager.GetRemoteCalls().front()->CanPickUp()) << "the ringing dialog named its tags";
    for (int lost = 0; lost < c.losses; ++lost) {
      dialogs.List()->End(481);
      timers.Advance(lost == 0 ? 30000 : 60000);
    }
    if (c.signedOutBetween) {
      manager.Stop();
      manager.Start(resip::Uri(resip::Data("sip:ann@example.org")));
    }
    ASSERT_NE(dialogs.List(), nullptr);
    dialogs.List()->Feed(KamailioDocument(0, c.id, c.callId, false));
    ASSERT_EQ(manager.GetRemoteCalls().size(), 1u);
    const auto call = manager.GetRemoteCalls().front();
    EXPECT_EQ(call->GetStateText(), L"Connected");
    EXPECT_EQ(call->CanPickUp(), c.pickUp);
    std::wstring toTag, fromTag;
    call->GetPickupTags(toTag, fromTag);
    // The caller (the desk phone) is the target: its own tag is the to-tag.
    EXPECT_EQ(toTag, c.pickUp ? L"l-d1" : L"");
    EXPECT_EQ(fromTag, c.pickUp ? L"r-d1" : L"");
    EXPECT_FALSE(call->IsPickupEarlyOnly()) << "the call talks";
    manager.Stop();
    Take();
  }
}

// The dialogs a lost list knew are kept until the next list answers: a
// dialog that list does not name ended meanwhile, and when it is named
// later it is a call of its own, told without what the old list knew.
TEST_F(RemoteCallListLife, WhatALostListKnewGoesWithTheNextListsFirstDocument) {
  manager.Start(resip::Uri(resip::Data("sip:ann@example.org")));
  dialogs.List()->Feed(KamailioDocument(0, "d1", "c1", true));
  dialogs.List()->End(481);
  timers.Advance(30000);
  dialogs.List()->Feed(EmptyDocument(0));
  EXPECT_TRUE(manager.GetRemoteCalls().empty());
  dialogs.List()->Feed(KamailioDocument(1, "d1", "c1", false));
  ASSERT_EQ(manager.GetRemoteCalls().size(), 1u);
  EXPECT_FALSE(manager.GetRemoteCalls().front()->CanPickUp());
}

}  // namespace remote_call_list_life_test
