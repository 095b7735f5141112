// Incoming calls on the desktop, against the test notification server on
// the test's own session bus.
#include "calls/services/desktop_notifier.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "calls/services/incoming_call_notices.h"
#include "gui/pump.h"
#include "notification_server.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/temp_dir.h"

namespace {

using doubles::LocalCallChannelDouble;
using notifyfixture::Received;
using State = mdl::ILocalCallChannel::State;
using testsupport::gui::PumpUntil;

std::vector<Received> CallsOf(const notifyfixture::NotificationServer& server, const std::string& method) {
  std::vector<Received> found;
  for (const Received& r : server.Calls()) {
    if (r.method == method) found.push_back(r);
  }
  return found;
}

struct NotifyingDesk {
  testsupport::TempDir temp;
  notifyfixture::NotificationServer server{temp.Path()};
  gui::DesktopNotifier notifier{L"VozeRudiv", L"vozerudiv"};
  doubles::LocalCallManagerDouble calls;
  int opened = 0;
  bool windowInFront = false;
  gui::IncomingCallNotices notices{calls, notifier, [this] { ++opened; }, [this] { return !windowInFront; }};

  boost::shared_ptr<LocalCallChannelDouble> Ring(const std::wstring& id, const std::string& name) {
    auto call = boost::make_shared<LocalCallChannelDouble>();
    call->id = id;
    call->incoming = true;
    call->SetState(State::StateIdle, L"Idle");
    call->remoteNameAddr = "\"" + name + "\" <sip:2001@example.com>";
    calls.AddChannel(call);
    call->Move(State::StateRinging, L"Ringing");
    return call;
  }

  // The n-th Notify the server got, waited for.
  Received Notified(std::size_t n) {
    EXPECT_TRUE(PumpUntil([&] { return CallsOf(server, "Notify").size() > n; }));
    auto all = CallsOf(server, "Notify");
    return all.size() > n ? all[n] : Received{};
  }
};

TEST(DesktopNotifier, ARingingCallIsShownAndAnsweredFromTheDesktop) {
  NotifyingDesk desk;
  auto call = desk.Ring(L"call-1", "Anna Berg");
  const Received shown = desk.Notified(0);
  EXPECT_EQ(shown.appName, "VozeRudiv");
  EXPECT_EQ(shown.summary, "Anna Berg is calling");
  EXPECT_EQ(shown.actions, (std::vector<std::string>{"default", "", "answer", "Answer", "decline", "Decline"}));
  EXPECT_EQ(shown.Hint("category"), "call.incoming");
  EXPECT_EQ(shown.Hint("urgency"), "2");
  EXPECT_EQ(shown.Hint("desktop-entry"), "vozerudiv");
  EXPECT_EQ(shown.expireTimeout, 0) << "stays until the call stops ringing";

  desk.server.Invoke(shown.id, "default");
  ASSERT_TRUE(PumpUntil([&] { return desk.opened == 1; })) << "a click on it opens the window";
  desk.server.Invoke(shown.id, "answer");
  ASSERT_TRUE(PumpUntil([&] { return !call->actions.empty(); }));
  EXPECT_EQ(call->actions, std::vector<std::wstring>{L"AnswerClickWithText:"});

  call->Move(State::StateConnected, L"Connected");
  // Answered from the desktop: the server closed it itself, nothing to close.
  EXPECT_EQ(desk.notifier.OpenCount(), 0u);
}

// A call's notification renamed (the address books named the caller) is
// changed in place, whether the server has given it its id yet or not; its
// actions stay. Closed, it is not shown again.
TEST(DesktopNotifier, ARenamedCallsNotificationChangesInPlace) {
  for (const bool beforeTheServersAnswer : {true, false}) {
    SCOPED_TRACE(beforeTheServersAnswer ? "renamed at once" : "renamed once shown");
    NotifyingDesk desk;
    bool answered = false;
    gui::DesktopNotifier::Actions actions;
    actions.answer = [&] { answered = true; };
    const auto id = desk.notifier.ShowIncomingCall(L"+442079460018", std::wstring(), actions);
    if (!beforeTheServersAnswer) desk.Notified(0);
    desk.notifier.RenameIncomingCall(id, L"Marta Lindqvist");
    const Received first = desk.Notified(0), renamed = desk.Notified(1);
    EXPECT_EQ(first.summary, "+442079460018 is calling");
    EXPECT_EQ(renamed.summary, "Marta Lindqvist is calling");
    EXPECT_EQ(renamed.id, first.id) << "in place, not a second notification";
    EXPECT_EQ(renamed.actions, first.actions);
    desk.server.Invoke(renamed.id, "answer");
    EXPECT_TRUE(PumpUntil([&] { return answered; }));
  }
  NotifyingDesk desk;
  const auto id = desk.notifier.ShowIncomingCall(L"+442079460018", std::wstring(), {});
  desk.Notified(0);
  desk.notifier.Close(id);
  desk.notifier.RenameIncomingCall(id, L"Marta Lindqvist");
  // A notice after it: once it is there, the rename would have been too.
  desk.notifier.ShowNotice(L"Marker", L"");
  EXPECT_EQ(desk.Notified(1).summary, "Marker");
  EXPECT_EQ(CallsOf(desk.server, "Notify").size(), 2u);
}

TEST(DesktopNotifier, TheNoticeGoesWhenTheRingStopsAndOnlyTheServerIsHeard) {
  NotifyingDesk desk;
  auto first = desk.Ring(L"call-1", "Anna Berg");
  const Received shown = desk.Notified(0);
  first->Move(State::StateConnected, L"Connected");
  ASSERT_TRUE(PumpUntil([&] { return !CallsOf(desk.server, "CloseNotification").empty(); }));
  EXPECT_EQ(CallsOf(desk.server, "CloseNotification")[0].id, shown.id);
  EXPECT_EQ(desk.notifier.OpenCount(), 0u);

  // A second call: another client of the bus sends an "answer" of its own
  // before the user declines through the server.
  auto second = desk.Ring(L"call-2", "<b>Bo</b> & Co");
  const Received again = desk.Notified(1);
  EXPECT_EQ(again.summary, "<b>Bo</b> & Co is calling");
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(address, nullptr);
  GDBusConnection* stranger = g_dbus_connection_new_for_address_sync(
      address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  ASSERT_NE(stranger, nullptr);
  ASSERT_TRUE(g_dbus_connection_emit_signal(stranger, nullptr, "/org/freedesktop/Notifications",
                                            "org.freedesktop.Notifications", "ActionInvoked",
                                            g_variant_new("(us)", again.id, "answer"), &error));
  // A round trip on the stranger's connection: the bus has passed its signal
  // on before the server is asked for anything.
  GVariant* id = g_dbus_connection_call_sync(stranger, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                             G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(id, nullptr);
  g_variant_unref(id);
  desk.server.Invoke(again.id, "decline");
  ASSERT_TRUE(PumpUntil([&] { return !second->actions.empty(); }));
  EXPECT_EQ(second->actions, std::vector<std::wstring>{L"HangupClick"}) << "the stranger's answer was not heard";
  g_object_unref(stranger);

  // A call that ends while ringing takes its notice with it.
  auto third = desk.Ring(L"call-3", "Cecilie");
  desk.Notified(2);
  desk.calls.removed(third);
  ASSERT_TRUE(PumpUntil([&] { return CallsOf(desk.server, "CloseNotification").size() == 2; }));
  EXPECT_EQ(desk.notifier.OpenCount(), 0u);
}

TEST(DesktopNotifier, ADismissedNoticeAnswersNothingAfterwards) {
  NotifyingDesk desk;
  auto call = desk.Ring(L"call-1", "Anna Berg");
  const Received shown = desk.Notified(0);
  // The user dismissed it: the call rings on, the notice is gone, and a late
  // action for it does nothing.
  desk.server.Close(shown.id, 2);
  ASSERT_TRUE(PumpUntil([&] { return desk.notifier.OpenCount() == 0; }));
  auto other = desk.Ring(L"call-2", "Bo");
  const Received second = desk.Notified(1);
  desk.server.Invoke(shown.id, "answer");
  desk.server.Invoke(shown.id, "default");
  // The server's signals come in order: once the second call is answered,
  // the first one's have been heard.
  desk.server.Invoke(second.id, "answer");
  ASSERT_TRUE(PumpUntil([&] { return !other->actions.empty(); }));
  EXPECT_TRUE(call->actions.empty());
  EXPECT_EQ(desk.opened, 0);
}

// The user looks at the program's window: the desktop is not asked, also
// not when the window goes to the back while the call rings on.
TEST(DesktopNotifier, ACallRingingWhileTheWindowIsInFrontIsNotShown) {
  NotifyingDesk desk;
  desk.windowInFront = true;
  auto call = desk.Ring(L"call-1", "Anna Berg");
  desk.windowInFront = false;
  call->Move(State::StateRinging, L"Ringing");
  auto next = desk.Ring(L"call-2", "Carl Dahl");
  EXPECT_EQ(desk.Notified(0).summary, "Carl Dahl is calling");
  EXPECT_EQ(CallsOf(desk.server, "Notify").size(), 1u);
}

TEST(DesktopNotifier, WithoutANotificationServerNothingShowsAndNothingFails) {
  doubles::LocalCallManagerDouble calls;
  gui::DesktopNotifier notifier(L"VozeRudiv", L"vozerudiv");
  gui::IncomingCallNotices notices(calls, notifier, [] {});
  auto call = boost::make_shared<LocalCallChannelDouble>();
  call->incoming = true;
  calls.AddChannel(call);
  call->Move(State::StateRinging, L"Ringing");
  // Notify fails on a bus where nobody owns the name: the notice is dropped.
  ASSERT_TRUE(PumpUntil([&] { return notifier.OpenCount() == 0; }));
  const auto id = notifier.ShowNotice(L"Signed in", L"as anna");
  notifier.Close(id);
  call->Move(State::StateConnected, L"Connected");
  EXPECT_TRUE(PumpUntil([&] { return notifier.OpenCount() == 0; })) << "a notice closed before the bus answered";
}

}  // namespace
