#pragma once
// What the audio tests share: a sound server description over a test's own daemon and id file.

#include <memory>
#include <string>

#include <boost/exception/get_error_info.hpp>

#include "brisolutils/exceptions.h"
#include "platform/linux/audio/device_id_map.h"
#include "platform/linux/audio/sound_server.h"
#include "support/temp_dir.h"

namespace testsupport {

inline std::shared_ptr<audio::SoundServer> ServerAt(const std::string& address, const TempDir& folder) {
  return std::make_shared<audio::SoundServer>(
      address, std::make_shared<wave::DeviceIdMap>(folder.Path() / "audio-device-ids"));
}

// The failure text of an audio exception, or "" without one.
template <typename E>
std::string Detail(const E& e) {
  const std::string* detail = boost::get_error_info<mdl::err_msg>(e);
  return detail ? *detail : std::string();
}

template <typename E>
int Code(const E& e) {
  const int* code = boost::get_error_info<mdl::err_code>(e);
  return code ? *code : 0;
}

}  // namespace testsupport
