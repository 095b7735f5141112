/*
 * Runs the process-wide notification centre through its public calls: a test takes it from
 * Instance(), registers lambdas with Connect() and sends a NotificationPtr with Post(). Post()
 * calls the listeners one after another before it returns, so a test can compare what the lambdas
 * recorded straight afterwards. The lambdas record into locals captured by reference. Those locals
 * are declared before the scoped connections, so the listeners are disconnected before the data
 * they write to is destroyed.
 */
#include "brisolutils/notification_centre.h"

#include "brisolutils/notification_base.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using mdl::NotificationBase;
using mdl::NotificationCentre;
using mdl::NotificationPtr;

// The centre is process-wide: every test disconnects its listeners through
// scoped connections so none of them hears another test's notifications.
typedef boost::signals2::scoped_connection Listener;

// Sets no payload, so GetData() on the result gives an empty boost::any.
NotificationPtr MakeNotification(const std::wstring& name) {
  return boost::make_shared<NotificationBase>(name);
}

TEST(NotificationCentreTest, NotificationKeepsCopiesOfItsNameAndPayload) {
  std::wstring name = L"JAVASCRIPT_EVENT";
  boost::any payload = std::wstring(L"{\"state\":1}");
  const NotificationBase notification(name, payload);
  // Changing both sources after construction would show through if the notification held
  // references to them.
  name.clear();
  payload = 7;

  EXPECT_EQ(notification.GetName(), L"JAVASCRIPT_EVENT");
  boost::any data = notification.GetData();
  ASSERT_EQ(data.type(), typeid(std::wstring));
  // The cast to a reference edits the string inside the local any. GetData() must still give the
  // old text, so a listener cannot alter the payload for the next one.
  boost::any_cast<std::wstring&>(data) = L"changed";
  EXPECT_EQ(boost::any_cast<std::wstring>(notification.GetData()), L"{\"state\":1}");

  EXPECT_TRUE(MakeNotification(L"HTTP_REQUEST_COMPLETED_EVENT")->GetData().empty());
}

TEST(NotificationCentreTest, InstanceIsTheSameCentreEveryTime) {
  const boost::shared_ptr<mdl::INotificationCentre> centre = NotificationCentre::Instance();
  // Two null pointers would compare equal, so the pointer is checked before the comparison below.
  ASSERT_TRUE(centre);
  EXPECT_EQ(NotificationCentre::Instance(), centre);
}

TEST(NotificationCentreTest, ListenersGetTheSameNotificationInConnectionOrder) {
  const auto centre = NotificationCentre::Instance();
  std::vector<std::wstring> calls;
  std::vector<NotificationBase*> received;
  auto listener = [&](const wchar_t* id) {
    // id is a parameter of the outer lambda and is gone when the slot runs, so it is captured by
    // value, while the two vectors are shared by reference.
    return [&, id](const NotificationPtr& notification) {
      // The parentheses build a std::wstring first; id and L":" are both raw pointers and cannot
      // be added.
      calls.push_back(id + (L":" + notification->GetName()));
      received.push_back(notification.get());
    };
  };
  Listener a(centre->Connect(listener(L"a")));
  Listener b(centre->Connect(listener(L"b")));
  Listener c(centre->Connect(listener(L"c")));

  const NotificationPtr first = MakeNotification(L"first");
  const NotificationPtr second = MakeNotification(L"second");
  centre->Post(first);
  centre->Post(second);

  EXPECT_EQ(calls, (std::vector<std::wstring>{L"a:first", L"b:first", L"c:first", L"a:second",
                                              L"b:second", L"c:second"}));
  // Equal addresses prove that the listeners share the posted object instead of getting copies.
  // Holding first and second until here keeps one address from being reused for the other.
  EXPECT_EQ(received, (std::vector<NotificationBase*>{first.get(), first.get(), first.get(),
                                                      second.get(), second.get(), second.get()}));
}

TEST(NotificationCentreTest, DisconnectingDuringAPostTakesEffectAtOnce) {
  const auto centre = NotificationCentre::Instance();
  std::vector<std::string> calls;
  // Both connections exist before their slots are made, because the first lambda has to capture
  // them by reference.
  Listener self_removing;
  Listener removed;
  self_removing = centre->Connect([&](const NotificationPtr&) {
    // A slot that disconnects itself still runs to its end, so the push_back below is recorded.
    // The slot behind removed has not had its turn yet and is skipped within this same post.
    self_removing.disconnect();
    removed.disconnect();
    calls.push_back("self-removing finished");
  });
  removed = centre->Connect([&](const NotificationPtr&) { calls.push_back("removed"); });
  Listener remaining(centre->Connect([&](const NotificationPtr&) { calls.push_back("remaining"); }));

  centre->Post(MakeNotification(L"first"));
  centre->Post(MakeNotification(L"second"));

  // The first post gives the first two entries, the second post only the last one.
  EXPECT_EQ(calls, (std::vector<std::string>{"self-removing finished", "remaining", "remaining"}));
}

TEST(NotificationCentreTest, ListenerConnectedDuringAPostHearsOnlyLaterNotifications) {
  const auto centre = NotificationCentre::Instance();
  std::vector<std::wstring> late_heard;
  Listener late;
  Listener connecting(centre->Connect([&](const NotificationPtr&) {
    // Without this check the second post would assign a new connection to late, which disconnects
    // the old slot before its turn, and "second" would not be heard.
    if (!late.connected()) {
      late = centre->Connect([&](const NotificationPtr& n) { late_heard.push_back(n->GetName()); });
    }
  }));

  // late is connected while this post runs, yet its slot must wait for the next one.
  centre->Post(MakeNotification(L"first"));
  EXPECT_TRUE(late_heard.empty());
  centre->Post(MakeNotification(L"second"));
  EXPECT_EQ(late_heard, std::vector<std::wstring>{L"second"});
}

TEST(NotificationCentreTest, ThrowingListenerStopsThatNotificationAndReachesThePoster) {
  const auto centre = NotificationCentre::Instance();
  std::vector<std::string> calls;
  // Captured by reference, so the same connected listener throws on the first post and returns
  // normally on the second.
  bool fail = true;
  Listener before(centre->Connect([&](const NotificationPtr&) { calls.push_back("before"); }));
  Listener throwing(centre->Connect([&](const NotificationPtr&) {
    calls.push_back("throwing");
    if (fail) {
      throw std::runtime_error("listener failed");
    }
  }));
  Listener after(centre->Connect([&](const NotificationPtr&) { calls.push_back("after"); }));

  EXPECT_THROW(centre->Post(MakeNotification(L"first")), std::runtime_error);
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "throwing"}));

  // The exception must leave the three connections in place, so the next post reaches them all.
  calls.clear();
  fail = false;
  centre->Post(MakeNotification(L"second"));
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "throwing", "after"}));
}

// Posters often post a notification they hold in a member that a listener may
// reset (the request that announces its own completion, for one).
TEST(NotificationCentreTest, NotificationStaysAliveForAllListenersWhenThePosterLetsGo) {
  const auto centre = NotificationCentre::Instance();
  NotificationPtr held = MakeNotification(L"completed");
  // Watches the notification without keeping it alive.
  boost::weak_ptr<NotificationBase> watch = held;
  std::vector<std::wstring> heard;
  Listener resetting(centre->Connect([&](const NotificationPtr& n) {
    heard.push_back(n->GetName());
    // Drops the poster's reference in the middle of the post; the notification has to live on
    // until the later listener has read it.
    held.reset();
  }));
  Listener later(centre->Connect([&](const NotificationPtr& n) {
    // ASSERT_TRUE returns from the enclosing function, which works here because the lambda returns
    // void.
    ASSERT_TRUE(n);
    heard.push_back(n->GetName());
  }));

  centre->Post(held);

  EXPECT_EQ(heard, (std::vector<std::wstring>{L"completed", L"completed"}));
  // Once the post is over, nothing may still hold the notification.
  EXPECT_TRUE(watch.expired());
}

TEST(NotificationCentreTest, ListenersRunOnThePostingThread) {
  const auto centre = NotificationCentre::Instance();
  std::promise<std::thread::id> heard_on;
  Listener listener(centre->Connect([&](const NotificationPtr& n) {
    // A promise accepts one value only, so the listener reacts to just the one name it waits for.
    if (n->GetName() == L"from worker") {
      heard_on.set_value(std::this_thread::get_id());
    }
  }));

  std::thread::id poster;
  std::thread worker([&] {
    poster = std::this_thread::get_id();
    centre->Post(MakeNotification(L"from worker"));
  });
  // Joining orders the worker's write to poster before the comparison below.
  worker.join();

  std::future<std::thread::id> heard = heard_on.get_future();
  // The zero timeout makes the test fail at once if the listener never ran, where get() alone
  // would block.
  ASSERT_EQ(heard.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(heard.get(), poster);
}

TEST(NotificationCentreTest, PostingWithoutListenersDoesNothing) {
  EXPECT_NO_THROW(NotificationCentre::Instance()->Post(MakeNotification(L"unheard")));
}

}  // namespace
