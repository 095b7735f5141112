/*
 * Runs the real mixer against the sound server of the fixture and compares it with what pactl sets
 * and reports. A level set on one side has to show on the other, for an output and an input alike.
 * Opening a missing device has to fail with its code and details.
 */
#include "platform/linux/audio/mixer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "support/temp_dir.h"

namespace {

using namespace mixer;

class MixerTest : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so levels changed by one test do not reach
  // the next.
  testsupport::PulseDaemon daemon_;
  testsupport::TempDir folder_;
};

TEST_F(MixerTest, TheChosenControlsActOnTheDevice) {
  SKIP_WITHOUT_PULSE(daemon_);
  struct Case {
    bool isOutput;
    const char* device;
    const char* setVolume;
    const char* getVolume;
    std::uint32_t line;
  };
  const std::vector<Case> cases = {
      {true, "speakers", "set-sink-volume", "get-sink-volume", kDstUndefined},
      {false, "microphone", "set-source-volume", "get-source-volume", kSrcUndefined},
  };
  for (const Case& c : cases) {
    Mixer mixer(testsupport::ServerAt(daemon_.Address(), folder_), 0, c.isOutput);
    const LineSet lines = c.isOutput ? GetMixerOutputDestinations(mixer) : GetMixerInputSources(mixer);
    // Each device is expected to offer a single line, of undefined type.
    ASSERT_EQ(lines.size(), 1u) << c.device;
    EXPECT_EQ(lines.begin()->first, c.line) << c.device;

    const std::uint32_t volume = GetControlIdByComponentTypeAndControlType(mixer, c.isOutput, kControlVolume);
    const std::uint32_t mute = GetControlIdByComponentTypeAndControlType(mixer, c.isOutput, kControlMute);
    daemon_.Pactl({c.setVolume, c.device, "50%"});
    // Half of the full scale of 65535 is 32767.5, which reads as 32767.
    EXPECT_EQ(mixer.GetControlDetails(volume), 32767u) << c.device;
    mixer.SetControlDetails(volume, 65535);
    EXPECT_NE(daemon_.Pactl({c.getVolume, c.device}).find("100%"), std::string::npos) << c.device;
    mixer.SetControlDetails(mute, 1);
    EXPECT_EQ(mixer.GetControlDetails(mute), 1u) << c.device;
  }
}

TEST_F(MixerTest, OpeningADeviceThatIsNotThereFails) {
  SKIP_WITHOUT_PULSE(daemon_);
  try {
    // Index 3 has no device behind it.
    Mixer mixer(testsupport::ServerAt(daemon_.Address(), folder_), 3, true);
    FAIL() << "no exception";
  } catch (const MixerException& e) {
    EXPECT_STREQ(e.what(), "Can't mixerOpen");
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(testsupport::Detail(e), "Mixer::Mixer can't mixerOpen");
  }
}

}  // namespace
