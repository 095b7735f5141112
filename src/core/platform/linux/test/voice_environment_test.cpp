/*
 * Puts fake media players on a private D-Bus session bus and checks which of them get paused, by
 * PauseMediaPlayers directly and by creating a VoiceEnvironment. The fakes answer from the main
 * loop of the test's own thread, so a request gets nowhere until RunLoopUntil turns that loop.
 * Results come through a callback or through the players' pause counters. The last test checks
 * that choosing sound devices does not throw.
 */
#include "platform/voice_environment.h"

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/audio/media_players.h"
#include "private_session_bus.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunLoopUntil;

// GLib checks incoming calls against this description, so a method that is not listed here never
// reaches OnCall.
constexpr char kIntrospection[] =
    "<node><interface name='org.mpris.MediaPlayer2.Player'>"
    "<method name='Pause'/><property name='PlaybackStatus' type='s' access='read'/>"
    "</interface></node>";

// A media player on the bus under `busName` with the player interface, answering on the test's loop.
class FakePlayer {
 public:
  FakePlayer(const std::string& busAddress, const std::string& busName, const std::string& status)
      : status_(status) {
    GError* error = nullptr;
    // Every fake opens a connection of its own instead of sharing the process's usual one, so each
    // stands on the bus as a separate client.
    connection_ = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) throw std::runtime_error(error->message);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakePlayer::OnCall, &FakePlayer::OnGet, nullptr, {}};
    // The object is registered before the name is requested: whoever sees the name on the bus
    // finds the object already there.
    registration_ = g_dbus_connection_register_object(connection_, "/org/mpris/MediaPlayer2",
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed tree
    // can go now.
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", busName.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    if (!reply) throw std::runtime_error("can't own " + busName);
    g_variant_unref(reply);
  }
  ~FakePlayer() {
    // The callbacks receive `this`, so they are taken off before the connection closes and the
    // object goes. Closing the connection also gives up the bus name.
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  FakePlayer(const FakePlayer&) = delete;
  FakePlayer& operator=(const FakePlayer&) = delete;

  // Raised by OnCall while the test turns the loop on its own thread, so a plain int is enough.
  int pauses = 0;

 private:
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    if (g_strcmp0(method, "Pause") == 0) ++static_cast<FakePlayer*>(self)->pauses;
    // The null value stands for an empty reply, which fits a method declared without results. It
    // must be sent, or the caller would wait until its timeout.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                         gpointer self) {
    // The new variant is handed over to GLib, which releases it.
    return g_variant_new_string(static_cast<FakePlayer*>(self)->status_.c_str());
  }

  std::string status_;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
};

// Gives nullopt when the callback has not come by the time the wait ends, which differs from an
// empty list: that one means it finished and asked nobody.
std::optional<std::vector<std::string>> PauseAndWait(const std::string& busAddress) {
  std::optional<std::vector<std::string>> paused;
  wave::PauseMediaPlayers(busAddress, [&](const std::vector<std::string>& players) { paused = players; });
  RunLoopUntil([&] { return paused.has_value(); });
  return paused;
}

TEST(MediaPlayersTest, OnlyPlayersThatArePlayingAreAskedToPause) {
  testsupport::PrivateSessionBus bus;
  FakePlayer playing(bus.Address(), "org.mpris.MediaPlayer2.playing", "Playing");
  FakePlayer paused(bus.Address(), "org.mpris.MediaPlayer2.paused", "Paused");
  FakePlayer stopped(bus.Address(), "org.mpris.MediaPlayer2.stopped", "Stopped");
  // Offers the same object and says "Playing", but under a name outside org.mpris.MediaPlayer2, so
  // it must be passed over because of its name.
  FakePlayer notAPlayer(bus.Address(), "org.example.Playing", "Playing");

  const auto asked = PauseAndWait(bus.Address());
  ASSERT_TRUE(asked);
  EXPECT_EQ(*asked, std::vector<std::string>{"org.mpris.MediaPlayer2.playing"});
  EXPECT_EQ(playing.pauses, 1);
  EXPECT_EQ(paused.pauses + stopped.pauses + notAPlayer.pauses, 0);
}

TEST(MediaPlayersTest, NoBusOrNoPlayersPausesNothingAndStillFinishes) {
  testsupport::PrivateSessionBus bus;
  testsupport::TempDir folder;
  // First a working bus without players, then a socket path where no bus listens. In both cases
  // the callback must still run, with an empty list.
  for (const std::string& address : {bus.Address(), "unix:path=" + (folder.Path() / "no-bus").string()}) {
    const auto asked = PauseAndWait(address);
    ASSERT_TRUE(asked) << address;
    EXPECT_TRUE(asked->empty()) << address;
  }
}

TEST(VoiceEnvironmentCreateTest, CreatingItPausesThePlayingPlayers) {
  testsupport::PrivateSessionBus bus;
  FakePlayer playing(bus.Address(), "org.mpris.MediaPlayer2.music", "Playing");
  auto environment = wave::VoiceEnvironment::Create(bus.Address());
  // The pause request is answered by the fake on this loop, so the count can only rise while the
  // loop turns.
  EXPECT_TRUE(RunLoopUntil([&] { return playing.pauses == 1; }));
}

TEST(VoiceEnvironmentCreateTest, SettingDevicesNeedsNoSoundServerAndNeverFails) {
  // The sound server (the user's, wherever that is) is not asked: ids of no device are fine too.
  auto environment = wave::VoiceEnvironment::Create("unix:path=/nonexistent");
  for (const auto& [input, output] : std::vector<std::pair<int, int>>{{0, 0}, {0, 9}, {5, 1}, {-1, -1}}) {
    EXPECT_NO_THROW(environment->SetSoundDevices(input, output)) << input << ", " << output;
  }
}

}  // namespace
