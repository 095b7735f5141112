#include "platform/voice_environment.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "brisolutils/test/log_capture.h"
#include "platform/linux/audio/media_players.h"
#include "platform/linux/audio/stream_role.h"
#include "platform/mixer_exception.h"
#include "private_session_bus.h"
#include "pulse_daemon.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunLoopUntil;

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
    connection_ = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) throw std::runtime_error(error->message);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakePlayer::OnCall, &FakePlayer::OnGet, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_, "/org/mpris/MediaPlayer2",
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", busName.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    if (!reply) throw std::runtime_error("can't own " + busName);
    g_variant_unref(reply);
  }
  ~FakePlayer() {
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  FakePlayer(const FakePlayer&) = delete;
  FakePlayer& operator=(const FakePlayer&) = delete;

  int pauses = 0;

 private:
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    if (g_strcmp0(method, "Pause") == 0) ++static_cast<FakePlayer*>(self)->pauses;
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                         gpointer self) {
    return g_variant_new_string(static_cast<FakePlayer*>(self)->status_.c_str());
  }

  std::string status_;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
};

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
  for (const std::string& address : {bus.Address(), "unix:path=" + (folder.Path() / "no-bus").string()}) {
    const auto asked = PauseAndWait(address);
    ASSERT_TRUE(asked) << address;
    EXPECT_TRUE(asked->empty()) << address;
  }
}

class VoiceEnvironmentTest : public ::testing::Test {
 protected:
  testsupport::PulseDaemon daemon_;
  testsupport::TempDir folder_;
};

TEST(VoiceEnvironmentCreateTest, CreatingItPausesThePlayingPlayers) {
  testsupport::PrivateSessionBus bus;
  testsupport::TempDir folder;
  FakePlayer playing(bus.Address(), "org.mpris.MediaPlayer2.music", "Playing");
  auto environment = wave::VoiceEnvironment::Create(testsupport::ServerAt("", folder), bus.Address());
  EXPECT_TRUE(RunLoopUntil([&] { return playing.pauses == 1; }));
}

TEST_F(VoiceEnvironmentTest, TheCallSoundHasItsRoleOnTheLastOutputSetOnly) {
  SKIP_WITHOUT_PULSE(daemon_);
  daemon_.Pactl({"load-module", "module-null-sink", "sink_name=headset"});
  auto server = testsupport::ServerAt(daemon_.Address(), folder_);
  ASSERT_EQ(server->Ids().Id(true, "speakers"), 0);
  ASSERT_EQ(server->Ids().Id(true, "headset"), 1);
  const auto roles = [] {
    return std::vector<std::string>{audio::CallStreamRole("speakers"), audio::CallStreamRole("headset")};
  };
  using Roles = std::vector<std::string>;

  {
    auto environment = wave::VoiceEnvironment::Create(server, "unix:path=/nonexistent");
    EXPECT_EQ(roles(), (Roles{"", ""}));
    environment->SetSoundDevices(0, 0);
    EXPECT_EQ(roles(), (Roles{"phone", ""}));
    environment->SetSoundDevices(0, 1);
    EXPECT_EQ(roles(), (Roles{"", "phone"}));
    // The same device again stays opted out.
    environment->SetSoundDevices(5, 1);
    EXPECT_EQ(roles(), (Roles{"", "phone"}));
    try {
      environment->SetSoundDevices(0, 9);
      ADD_FAILURE() << "no exception";
    } catch (const MixerException& e) {
      EXPECT_EQ(testsupport::Detail(e), "VistaGetAudioEndpoint, unknown sound device id");
      EXPECT_EQ(testsupport::Code(e), 9);
    }
    EXPECT_EQ(roles(), (Roles{"", "phone"}));
  }
  EXPECT_EQ(roles(), (Roles{"", ""}));
}

TEST(VoiceEnvironmentCreateTest, WithoutASoundServerSettingDevicesDoesNothingButSaySo) {
  testsupport::TempDir folder;
  auto environment = wave::VoiceEnvironment::Create(
      testsupport::ServerAt("unix:" + (folder.Path() / "no-server").string(), folder),
      "unix:path=/nonexistent");
  testsupport::LogCapture capture;
  EXPECT_NO_THROW(environment->SetSoundDevices(0, 0));
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("No sound server, so no stream role for the call sound") != std::string::npos;
  }));
}

}  // namespace
