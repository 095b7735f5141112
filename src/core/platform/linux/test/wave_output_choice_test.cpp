/*
 * Checks which output wave::CreateWaveOutput returns for a setting and a sound server address, and
 * what it logs on the way. One test walks a table of settings and tells the results apart by
 * dynamic cast; the other opens an output whose server is away. Both use a socket path inside a
 * fresh temporary folder, so the results don't depend on a sound server running on the machine.
 */
#include "platform/linux/audio/wave_output_choice.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/test/log_capture.h"
#include "platform/linux/audio/file_wave_output.h"
#include "platform/linux/audio/null_wave_output.h"
#include "platform/linux/audio/pulse_wave_output.h"
#include "support/temp_dir.h"

namespace {

enum class Kind { Null, File, Pulse };

Kind KindOf(const std::shared_ptr<wave::IWaveOutput>& output) {
  if (std::dynamic_pointer_cast<wave::FileWaveOutput>(output)) return Kind::File;
  if (std::dynamic_pointer_cast<wave::PulseWaveOutput>(output)) return Kind::Pulse;
  // A pointer to none of the three types, or an empty one, fails here; Null is still returned so
  // that the caller's comparison can go on.
  EXPECT_TRUE(std::dynamic_pointer_cast<wave::NullWaveOutput>(output));
  return Kind::Null;
}

int CountLines(const std::vector<std::string>& lines, const std::string& text) {
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

struct Choice {
  const char* setting;
  Kind kind;
  const char* logged;  // a line the choice leaves in the log
};

TEST(WaveOutputChoiceTest, SettingNamesTheOutputAndAnUnreachableServerMeansNull) {
  testsupport::TempDir dir;
  // A socket path where no server listens: nothing on the machine is asked.
  const std::string nowhere = "unix:" + (dir.Path() / "no-server").string();
  // The unknown settings, "alsa" and a "file:" without a path, expect Null because choosing by
  // itself finds no server at this address.
  const std::vector<Choice> cases = {
      {"null", Kind::Null, "Sounds play on the null output, as VOZERUDIV_AUDIO_DEVICE says"},
      {"file:/tmp/sounds played.wav", Kind::File, "Sounds play into the file /tmp/sounds played.wav"},
      {"", Kind::Null, "No sound server answers ("},
      {"auto", Kind::Null, "No sound server answers ("},
      {"alsa", Kind::Null, "Unknown VOZERUDIV_AUDIO_DEVICE \"alsa\"; choosing the output by itself"},
      {"file:", Kind::Null, "Unknown VOZERUDIV_AUDIO_DEVICE \"file:\""},
      {"pulse", Kind::Pulse, nullptr},
  };
  for (const Choice& c : cases) {
    SCOPED_TRACE(c.setting);
    testsupport::LogCapture log;
    const std::shared_ptr<wave::IWaveOutput> output = wave::CreateWaveOutput(c.setting, nowhere);
    EXPECT_EQ(KindOf(output), c.kind);
    // Exactly one line must hold the text, so a message logged twice fails as well; a null text
    // leaves the log unchecked.
    if (c.logged) {
      EXPECT_EQ(CountLines(log.Lines(), c.logged), 1);
    }
    if (c.kind == Kind::File) {
      EXPECT_EQ(std::dynamic_pointer_cast<wave::FileWaveOutput>(output)->Path(), "/tmp/sounds played.wav");
    }
  }
}

TEST(WaveOutputChoiceTest, ChosenServerThatIsAwayFailsEachOpenAndLogsOnce) {
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  const auto output = wave::CreateWaveOutput("pulse", "unix:" + (dir.Path() / "no-server").string());
  const wave::WaveFormat format{1, 1, 8000, 16000, 2, 16, 0};
  for (int i = 0; i < 2; ++i) {
    // Query accepts the format although the server is away; only Open reports it, and leaves the
    // stream empty.
    EXPECT_EQ(output->Query(-1, format), wave::kWaveOk);
    std::unique_ptr<wave::IWaveStream> stream;
    EXPECT_EQ(output->Open(-1, format, [] {}, stream), wave::kWaveNoServer);
    EXPECT_FALSE(stream);
  }
  EXPECT_EQ(CountLines(log.Lines(), "Can't reach the sound server"), 1);
}

}  // namespace
