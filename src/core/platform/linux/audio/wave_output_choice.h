#pragma once

#include <memory>
#include <string>

#include "platform/linux/audio/iwave_output.h"

namespace wave {

// The variable that chooses where sounds go.
constexpr const char* kAudioDeviceVariable = "VOZERUDIV_AUDIO_DEVICE";

// The output a setting names: "pulse" (the sound server), "null" (no sound, real-time pace),
// "file:<path>" (a wave file of what would have played), or "" and "auto": the sound server when
// it answers, else null. Anything else is logged and taken as "auto". `pulseServer` is where the
// sound server is looked for (empty: where libpulse looks). Says in the log why sounds go nowhere.
std::shared_ptr<IWaveOutput> CreateWaveOutput(const std::string& setting, const std::string& pulseServer = std::string());

// The output of WavePlayer::Create: chosen on first use from VOZERUDIV_AUDIO_DEVICE, then kept.
std::shared_ptr<IWaveOutput> DefaultWaveOutput();

// Puts `output` in the place of the default output (null: choose again on next use); for tests.
void SetDefaultWaveOutput(std::shared_ptr<IWaveOutput> output);

}  // namespace wave
