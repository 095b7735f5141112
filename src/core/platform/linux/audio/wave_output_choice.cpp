#include "platform/linux/audio/wave_output_choice.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/file_wave_output.h"
#include "platform/linux/audio/null_wave_output.h"
#include "platform/linux/audio/pulse_wave_output.h"

namespace wave {

namespace {

const std::string kFilePrefix = "file:";

std::mutex s_mutex;
std::shared_ptr<IWaveOutput> s_default;

}  // namespace

std::shared_ptr<IWaveOutput> CreateWaveOutput(const std::string& setting, const std::string& pulseServer) {
  if (setting == "null") {
    BLOG_INFO(log_channel::audio) << L"Sounds play on the null output, as " << kAudioDeviceVariable << L" says";
    return std::make_shared<NullWaveOutput>();
  }
  if (setting.compare(0, kFilePrefix.size(), kFilePrefix) == 0 && setting.size() > kFilePrefix.size()) {
    const std::string path = setting.substr(kFilePrefix.size());
    BLOG_INFO(log_channel::audio) << L"Sounds play into the file " << brisol::Utf8ToWide(path) << L", as "
                                  << kAudioDeviceVariable << L" says";
    return std::make_shared<FileWaveOutput>(path);
  }
  auto pulse = std::make_shared<PulseWaveOutput>(pulseServer);
  if (setting == "pulse") {
    // Chosen on purpose: kept even while the server is away, so that sounds come once it is back.
    std::string whyNot;
    pulse->Connect(whyNot);
    return pulse;
  }
  if (!setting.empty() && setting != "auto") {
    BLOG_WARNING(log_channel::audio) << L"Unknown " << kAudioDeviceVariable << L" \"" << brisol::Utf8ToWide(setting)
                                     << L"\"; choosing the output by itself";
  }
  std::string whyNot;
  if (pulse->Connect(whyNot)) {
    return pulse;
  }
  BLOG_WARNING(log_channel::audio) << L"No sound server answers (" << brisol::Utf8ToWide(whyNot)
                                   << L"); sounds play on the null output, without sound";
  return std::make_shared<NullWaveOutput>(true);
}

std::shared_ptr<IWaveOutput> DefaultWaveOutput() {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!s_default) {
    const char* setting = std::getenv(kAudioDeviceVariable);
    s_default = CreateWaveOutput(setting ? setting : "");
  }
  return s_default;
}

void SetDefaultWaveOutput(std::shared_ptr<IWaveOutput> output) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_default = std::move(output);
}

}  // namespace wave
