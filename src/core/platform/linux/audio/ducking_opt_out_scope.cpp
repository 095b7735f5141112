/*
 * Ties a playback device's stream role to an object's lifetime: the constructor holds the role and
 * the destructor releases it under the same stored name, so each hold gets its matching release.
 */
#include "platform/linux/audio/ducking_opt_out_scope.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/stream_role.h"
#include "platform/mixer_exception.h"

namespace wave {

void DuckingOptOut(const std::string& device, bool optOut) {
  if (optOut) {
    audio::HoldCallStreamRole(device);
  } else {
    audio::ReleaseCallStreamRole(device);
  }
  BLOG_INFO(::wave::log_channel::audio)
      << L"Call streams on " << brisol::Utf8ToWide(device) << L" carry media.role="
      << brisol::Utf8ToWide(audio::CallStreamRole(device));
}

DuckingOptOutScope::DuckingOptOutScope(const std::string& device) : device_(device) {
  DuckingOptOut(device_, true);
}

DuckingOptOutScope::~DuckingOptOutScope() {
  // A destructor is implicitly noexcept, so a MixerException leaving it would end the program.
  try {
    DuckingOptOut(device_, false);
  } catch (const MixerException&) {
  }
}

}  // namespace wave
