// What the alert handler plays, heard through the program's file output:
// VOZERUDIV_AUDIO_DEVICE=file:<path> writes what a sound card would play.
#include "calls/alerts/alert_handler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../../../../src/core/engine/media/test/memory_settings.h"
#include "platform/linux/audio/file_wave_output.h"
#include "platform/linux/audio/wave_output_choice.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using Bytes = std::vector<char>;

// A mono 16-bit 8 kHz sound whose samples all carry `value` (a sound of its
// own is told apart by its bytes).
Bytes Samples(std::int16_t value, int milliseconds) {
  Bytes data;
  // 8 kHz is 8 samples per millisecond: 60 ms gives 480 samples, or 960 bytes, the length that
  // Played counts in.
  for (int i = 0; i < 8 * milliseconds; ++i) {
    // The small ripple of 0 to 6 makes a shift or a gap in the playback visible, which a constant
    // value would hide.
    const std::int16_t sample = static_cast<std::int16_t>(value + (i % 7));
    // Low byte first, as wave files store samples: 1000 is 0x03E8 and becomes E8 03.
    data.push_back(static_cast<char>(sample & 0xff));
    data.push_back(static_cast<char>((sample >> 8) & 0xff));
  }
  return data;
}

// Shifts rather than a raw write, so the bytes come out little-endian on any host.
void Put32(std::ofstream& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::ofstream& out, std::uint16_t v) {
  out.put(static_cast<char>(v & 0xff));
  out.put(static_cast<char>(v >> 8));
}

// Writes the classic 44-byte header and then the samples. The RIFF size counts everything after
// its own field, which is 36 header bytes plus the data: 996 for a 960-byte sound.
void WriteWave(const fs::path& path, const Bytes& data) {
  std::ofstream out(path.string(), std::ios::binary);
  out.write("RIFF", 4);
  Put32(out, 36 + data.size());
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  // Format 1 is uncompressed PCM, and the next 1 is the channel count. The byte rate of 16000 is
  // 8000 samples of 2 bytes each, followed by the 2-byte frame size and 16 bits per sample.
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, 8000);
  Put32(out, 16000);
  Put16(out, 2);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, data.size());
  out.write(data.data(), data.size());
}

Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  // A file that cannot be opened gives an empty result, so callers may poll before the output
  // exists.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The samples of a wave file written by the output (after its "data" tag).
Bytes WaveData(const fs::path& path) {
  const Bytes all = FileBytes(path);
  const std::string text(all.begin(), all.end());
  const auto at = text.find("data");
  // The tag and the size field after it take 4 bytes each, hence the 8. The stored size is not
  // used: everything after it is taken, so this also works while the file is still growing.
  if (at == std::string::npos || at + 8 > all.size()) return {};
  return Bytes(all.begin() + at + 8, all.end());
}

// `played` is `sound` once or repeated, cut anywhere.
bool IsRepeatOf(const Bytes& played, const Bytes& sound) {
  // Silence must not pass as a correct sound, so an empty recording fails.
  if (sound.empty() || played.empty()) return false;
  for (std::size_t i = 0; i < played.size(); ++i) {
    // For a 960-byte sound, byte 1000 of the recording is compared with byte 40. A recording
    // shorter than the sound passes when its bytes match, so tests check the length separately.
    if (played[i] != sound[i % sound.size()]) return false;
  }
  return true;
}

// Gives each test a temporary sounds folder, an output file in place of a sound card, and one
// handler built on demand. Tests steer the handler through `settings`, `calls` and `language`,
// then read back what was played.
class AlertHandlerSound : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(sounds_);
    // The language folder exists but has no alerting.wav until the language test writes one.
    fs::create_directories(temp_.Path() / "locales" / "nb");
    // The base values lie 1000 apart and the ripple adds at most 6, so no two files share a single
    // sample and a recording identifies its file.
    for (const auto& [file, value] : std::vector<std::pair<std::string, std::int16_t>>{
             {"ring.wav", 1000}, {"ringincall.wav", 2000}, {"busy.wav", 3000}, {"message.wav", 4000},
             {"messagedimmed.wav", 5000}, {"hangup.wav", 6000}, {"connect_error.wav", 7000},
             {"autoanswer.wav", 8000}, {"swosh.wav", 9000}, {"remote_call.wav", 10000}}) {
      sounds[file] = Samples(value, 60);
      WriteWave(sounds_ / file, sounds[file]);
    }
    const std::string setting = "file:" + output_.string();
    // The variable is set before the default output is cleared, so that an output left from
    // another test cannot be used in place of the file.
    setenv(wave::kAudioDeviceVariable, setting.c_str(), 1);
    wave::SetDefaultWaveOutput(nullptr);
  }
  void TearDown() override {
    // The handler goes first, because its players may still be writing to the output.
    handler.reset();
    wave::SetDefaultWaveOutput(nullptr);
    unsetenv(wave::kAudioDeviceVariable);
  }

  // Built at the first call, so `folder_` must be changed before that; later changes have no
  // effect. `calls` and `language` are read at each event and may change at any time. With no
  // devices and no main view given, the handler uses the default device and skips the window
  // requests.
  mdl::AlertHandler& Handler() {
    if (!handler) {
      mdl::AlertHandler::Services services;
      services.settings = &settings;
      services.soundsFolder = folder_.wstring();
      services.localesFolder = (temp_.Path() / "locales").wstring();
      services.callCount = [this] { return calls; };
      services.language = [this] { return language; };
      handler = std::make_unique<mdl::AlertHandler>(services);
    }
    return *handler;
  }

  // Waits until the output holds `times` lengths of the 60 ms sounds.
  bool Played(double times) {
    // 44 header bytes plus 960 per length: 2.5 lengths wait for a file of 2444 bytes.
    const std::uintmax_t wanted = 44 + static_cast<std::uintmax_t>(times * 960);
    return testsupport::RunLoopUntil([&] {
      boost::system::error_code error;
      // On failure file_size returns the largest value of its type, which would pass the
      // comparison, so the error has to be checked too. It is read after the call that sets it.
      return fs::file_size(output_, error) >= wanted && !error;
    });
  }
  Bytes Output() const { return WaveData(output_); }
  // Gives each case a fresh recording. Call it with the sound stopped, and before NothingPlayed,
  // which takes any existing file as sound.
  void ForgetOutput() { fs::remove(output_); }
  bool NothingPlayed() const { return !fs::exists(output_); }

  // Declared first because the paths below are built from it. The handler is declared last and so
  // destroyed before the settings it points to.
  testsupport::TempDir temp_;
  fs::path sounds_ = temp_.Path() / "sounds";
  fs::path output_ = temp_.Path() / "played.wav";
  // Where the handler takes its sounds from.
  fs::path folder_ = sounds_;
  std::map<std::string, Bytes> sounds;
  mediatest::MemorySettings settings;
  std::size_t calls = 0;
  std::wstring language;
  std::unique_ptr<mdl::AlertHandler> handler;
};

TEST_F(AlertHandlerSound, RingToneRepeatsUntilStopped) {
  Handler().StartAlertRing();
  // Two and a half lengths can be reached only by a looping player, and leave at least two whole
  // rounds for the size check.
  ASSERT_TRUE(Played(2.5));
  Handler().StopSound();
  const Bytes played = Output();
  EXPECT_GE(played.size(), 2 * sounds["ring.wav"].size());
  EXPECT_TRUE(IsRepeatOf(played, sounds["ring.wav"])) << "ring.wav, over and over";
  EXPECT_FALSE(Handler().IsRinging());
  const auto size = fs::file_size(output_);
  // Long enough for two more rounds of the 60 ms tone, so a player that was still alive would make
  // the file grow.
  testsupport::RunLoopFor(std::chrono::milliseconds(150));
  EXPECT_EQ(fs::file_size(output_), size) << "nothing more after StopSound";
}

TEST_F(AlertHandlerSound, ARingToneThatDoesNotPlayFallsBackToTheStandardOne) {
  // Two ways to fail: a path with no file, and a file that exists but does not hold a wave. The
  // loop writes both and then removes the first again.
  for (const fs::path& chosen : {temp_.Path() / "missing.wav", sounds_ / "not-a-wave.wav"}) {
    std::ofstream(chosen.string()) << "RIFF but no wave";
    if (chosen.filename() == "missing.wav") fs::remove(chosen);
    ForgetOutput();
    settings.SetString(L"/Audio/Ringer/Sound", chosen.wstring());
    Handler().StartAlertRing();
    // More than one length, so the fallback tone has to loop as the chosen one would.
    ASSERT_TRUE(Played(1.5)) << chosen;
    Handler().StopSound();
    EXPECT_TRUE(IsRepeatOf(Output(), sounds["ring.wav"])) << chosen;
  }
  // The user's own tone when it plays.
  WriteWave(temp_.Path() / "mine.wav", sounds["swosh.wav"]);
  // The chosen file carries the bytes of another sound, so it cannot be mistaken for the standard
  // ring.
  settings.SetString(L"/Audio/Ringer/Sound", (temp_.Path() / "mine.wav").wstring());
  ForgetOutput();
  Handler().StartAlertRing();
  ASSERT_TRUE(Played(1.5));
  Handler().StopSound();
  EXPECT_TRUE(IsRepeatOf(Output(), sounds["swosh.wav"]));
}

TEST_F(AlertHandlerSound, ARingToneLeavesTheAlertSlotPlaying) {
  Handler().PlayBusyTone();
  Handler().StartAlertRing();
  Handler().StartAlertRing();
  EXPECT_TRUE(Handler().IsAlerting()) << "a second ring restarts the ring slot only";
  EXPECT_TRUE(Handler().IsRinging());
  // The in-call ring goes into the ring slot as well, so the busy tone in the alert slot survives
  // it.
  Handler().StartAlertRingInCall();
  EXPECT_TRUE(Handler().IsAlerting());
  Handler().StopSound();
  EXPECT_FALSE(Handler().IsAlerting());
  EXPECT_FALSE(Handler().IsRinging());
}

// A call of the user's ringing on another device has its own slot: the
// main window stops it when the last such call ends, which must not silence
// this device's own ring, nor the ring's end silence it.
TEST_F(AlertHandlerSound, TheRemoteCallSoundPlaysOnceBesideTheRingAndStopsAlone) {
  Handler().PlayRemoteCallSound(L"remote_call.wav");
  ASSERT_TRUE(Played(1.0));
  // Compared before the ring starts, because both sounds go to the one output file.
  EXPECT_TRUE(IsRepeatOf(Output(), sounds["remote_call.wav"]));
  EXPECT_TRUE(Handler().IsPlayingRemoteCallSound());
  Handler().StartAlertRing();
  // Resets only its own slot; the ring started just before must go on.
  Handler().StopRemoteCallSound();
  EXPECT_FALSE(Handler().IsPlayingRemoteCallSound());
  EXPECT_TRUE(Handler().IsRinging());
  Handler().PlayRemoteCallSound(L"remote_call.wav");
  Handler().StopSound();
  EXPECT_TRUE(Handler().IsPlayingRemoteCallSound()) << "the ring's end leaves the remote call's alert";
  EXPECT_FALSE(Handler().IsRinging());
}

TEST_F(AlertHandlerSound, TonesPlayTheirFiles) {
  struct Case {
    const char* what;
    std::function<void(mdl::AlertHandler&)> play;
    const char* file;
    bool loops;
  };
  const std::vector<Case> cases = {
      {"busy", [](mdl::AlertHandler& h) { h.PlayBusyTone(); }, "busy.wav", true},
      {"error once", [](mdl::AlertHandler& h) { h.PlayConnectErrorTone(false); }, "connect_error.wav", false},
      {"error looping", [](mdl::AlertHandler& h) { h.PlayConnectErrorTone(true); }, "connect_error.wav", true},
      {"hang-up", [](mdl::AlertHandler& h) { h.PlayHangupSound(); }, "hangup.wav", false},
      {"swoosh", [](mdl::AlertHandler& h) { h.PlaySwoosh(); }, "swosh.wav", false},
      {"auto-answer", [](mdl::AlertHandler& h) { h.PlayAutoAnswerSound(); }, "autoanswer.wav", false},
      {"ring in call", [](mdl::AlertHandler& h) { h.StartAlertRingInCall(); }, "ringincall.wav", true},
  };
  for (const Case& c : cases) {
    ForgetOutput();
    c.play(Handler());
    // A looping tone has to pass one length, which proves the repeat, while a single one can reach
    // just 1.0.
    ASSERT_TRUE(Played(c.loops ? 1.5 : 1.0)) << c.what;
    if (!c.loops) {
      // Played once: the file stays at one length of the sound.
      testsupport::RunLoopFor(std::chrono::milliseconds(120));
      // After another two lengths of waiting the recording still holds exactly one length, so the
      // sound was not repeated.
      EXPECT_EQ(Output().size(), sounds[c.file].size()) << c.what;
    }
    // Stopped before reading, so the recording no longer changes between the checks.
    Handler().StopSound();
    EXPECT_TRUE(IsRepeatOf(Output(), sounds[c.file])) << c.what;
    if (c.loops) {
      EXPECT_GT(Output().size(), sounds[c.file].size()) << c.what;
    }
  }
}

// The sounds the program ships: each one the handler plays is there and
// plays as the file holds it.
TEST_F(AlertHandlerSound, EverySoundItPlaysIsShipped) {
  // Has to come before the first Handler() call, which copies the folder into the services.
  folder_ = VOZERUDIV_SOURCE_SOUNDS;
  struct Case {
    const char* file;
    std::function<void(mdl::AlertHandler&)> play;
    std::size_t calls;
  };
  // The call count matters only to the two message cases: AlertMessage picks message.wav with no
  // call and messagedimmed.wav with one. The other methods do not ask for it.
  const std::vector<Case> cases = {
      {"ring.wav", [](mdl::AlertHandler& h) { h.StartAlertRing(); }, 0},
      {"ringincall.wav", [](mdl::AlertHandler& h) { h.StartAlertRingInCall(); }, 1},
      {"autoanswer.wav", [](mdl::AlertHandler& h) { h.PlayAutoAnswerSound(); }, 1},
      {"hangup.wav", [](mdl::AlertHandler& h) { h.PlayHangupSound(); }, 0},
      {"swosh.wav", [](mdl::AlertHandler& h) { h.PlaySwoosh(); }, 0},
      {"busy.wav", [](mdl::AlertHandler& h) { h.PlayBusyTone(); }, 1},
      {"connect_error.wav", [](mdl::AlertHandler& h) { h.PlayConnectErrorTone(false); }, 1},
      {"message.wav", [](mdl::AlertHandler& h) { h.AlertMessage(); }, 0},
      {"messagedimmed.wav", [](mdl::AlertHandler& h) { h.AlertMessage(); }, 1},
  };
  settings.SetInt(L"/notifications/chat-sound", 1);
  settings.SetInt(L"/notifications/chat-sound-while-in-call", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes shipped = WaveData(folder_ / c.file);
    ASSERT_FALSE(shipped.empty()) << "not shipped";
    calls = c.calls;
    ForgetOutput();
    c.play(Handler());
    // The first tenth of a second is enough to tell the file (the ring
    // tone lasts seconds).
    const std::size_t heard = std::min<std::size_t>(shipped.size(), 1600);
    // Counts recorded bytes directly, since Played is tied to the 60 ms test sounds. A shipped
    // file shorter than 1600 bytes is waited for in full.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Output().size() >= heard; }));
    Handler().StopSound();
    EXPECT_TRUE(IsRepeatOf(Output(), shipped));
  }
}

TEST_F(AlertHandlerSound, ChatSoundFollowsTheNotificationSettingsAndTheCalls) {
  struct Case {
    int chatSound;
    int whileInCall;
    std::size_t calls;
    const char* file;  // null: silence
  };
  // {1, 0, 1} is silent because a call is on and in-call sounds are off, while {1, 0, 0} plays
  // since there is no call. {0, 1, 2} shows that the general switch wins over the in-call one.
  const std::vector<Case> cases = {
      {1, 1, 0, "message.wav"},       {1, 1, 1, "messagedimmed.wav"}, {1, 0, 1, nullptr},
      {1, 0, 0, "message.wav"},       {0, 1, 0, nullptr},             {0, 1, 2, nullptr},
  };
  for (const Case& c : cases) {
    settings.SetInt(L"/notifications/chat-sound", c.chatSound);
    settings.SetInt(L"/notifications/chat-sound-while-in-call", c.whileInCall);
    calls = c.calls;
    ForgetOutput();
    Handler().AlertMessage();
    const std::string label = "chat " + std::to_string(c.chatSound) + " in call " + std::to_string(c.whileInCall) +
                              " calls " + std::to_string(c.calls);
    if (!c.file) {
      // Meaningful because each audible case ends with StopSound: a player left in the alert slot
      // would make this fail.
      EXPECT_FALSE(Handler().IsAlerting()) << label;
      EXPECT_TRUE(NothingPlayed()) << label;
      continue;
    }
    ASSERT_TRUE(Played(1.0)) << label;
    Handler().StopSound();
    EXPECT_TRUE(IsRepeatOf(Output(), sounds[c.file])) << label;
  }
}

TEST(AlertHandlerDevices, RingTonesOnTheRingerAlertsOnTheOutputSoundsOnTheDefault) {
  testsupport::TempDir temp;
  WriteWave(temp.Path() / "ring.wav", Samples(1, 40));
  WriteWave(temp.Path() / "ringincall.wav", Samples(2, 40));
  WriteWave(temp.Path() / "busy.wav", Samples(3, 40));
  WriteWave(temp.Path() / "hangup.wav", Samples(4, 40));

  // The file output, with the devices it was opened on written down.
  struct DeviceLog : wave::IWaveOutput {
    // Passes everything on to a real file output, so the players run normally while the device
    // numbers are noted.
    explicit DeviceLog(const fs::path& path) : file(path.string()) {}
    int Query(int device, const wave::WaveFormat& format) override { return file.Query(device, format); }
    int Open(int device, const wave::WaveFormat& format, std::function<void()> done,
             std::unique_ptr<wave::IWaveStream>& stream) override {
      // Noted before opening, so an attempt counts even if the file output turns it down.
      devices.push_back(device);
      return file.Open(device, format, std::move(done), stream);
    }
    wave::FileWaveOutput file;
    std::vector<int> devices;
  };
  auto output = std::make_shared<DeviceLog>(temp.Path() / "played.wav");
  // Set directly, so the environment variable plays no part here. The test keeps its own
  // shared_ptr to read the log after the handler is gone.
  wave::SetDefaultWaveOutput(output);
  mdl::AlertHandler::Services services;
  services.soundsFolder = temp.Path().wstring();
  // Three different ids, so each entry of the log tells which of them was used. There are no
  // settings, so StartAlertRing takes ring.wav from the sounds folder.
  services.devices = [] { return mdl::SoundDeviceIds{7, 8, 9}; };
  {
    // The inner scope ends the handler and its players before the default output is taken away.
    mdl::AlertHandler handler(services);
    handler.StartAlertRing();
    handler.StartAlertRingInCall();
    handler.PlayBusyTone();
    handler.PlayHangupSound();
  }
  wave::SetDefaultWaveOutput(nullptr);
  // StartAlertRing opens the ringer 9, the in-call ring and the busy tone open the output 8, and
  // the hang-up sound opens the default -1. Device 7 is not used, and each sound is opened once.
  EXPECT_EQ(output->devices, (std::vector<int>{9, 8, 8, -1}));
}

TEST_F(AlertHandlerSound, AlertingSoundOfTheUsersLanguageOrTheSoundsFolder) {
  WriteWave(temp_.Path() / "locales" / "nb" / "alerting.wav", sounds["ring.wav"]);
  fs::create_directories(temp_.Path() / "outside");
  // A real file stands where "../outside" would lead, so the standard path in those cases comes
  // from the check of the language tag and not from a missing file.
  WriteWave(temp_.Path() / "outside" / "alerting.wav", sounds["ring.wav"]);
  // No alerting.wav is written to the sounds folder: the handler returns this path without looking
  // for the file.
  const std::wstring standard = (sounds_ / "alerting.wav").wstring();
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"nb", (temp_.Path() / "locales" / "nb" / "alerting.wav").wstring()},
      {L"de", standard},
      {L"", standard},
      {L"../outside", standard},
      {L"nb/../../outside", standard},
  };
  for (const auto& [userLanguage, path] : cases) {
    // The same handler serves all cases, since it asks for the language at each call.
    language = userLanguage;
    EXPECT_EQ(Handler().GetLocalAlertSoundPath(), path) << brisol::WideToUtf8(userLanguage);
  }
}

}  // namespace
