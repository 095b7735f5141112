#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

namespace wave {

// The wave device ids of the sound server's devices: small ints that the settings and the voice
// engine keep, mapped to the server's device names. A name keeps its id for good, across runs
// (the map lives in a file), and an id once given is never given to another name, so a device
// chosen once stays chosen and a stored id never comes to mean some other device. Capture and
// playback devices are numbered separately, each from 0.
//
// The file is read on first use and rewritten atomically whenever a name gets its id; a file that
// can't be written costs only the persistence (the ids hold for this run). Safe to use from any
// thread.
class DeviceIdMap {
 public:
  explicit DeviceIdMap(boost::filesystem::path file);
  DeviceIdMap(const DeviceIdMap&) = delete;
  DeviceIdMap& operator=(const DeviceIdMap&) = delete;

  // The user's map: "audio-device-ids" in platform::DataFolder().
  static boost::filesystem::path DefaultFile();

  // The id of the device name, given now when the name is new.
  int Id(bool isOutput, const std::string& name);
  // The name that has the id, nothing when no name has it (yet).
  std::optional<std::string> Name(bool isOutput, int id);

  const boost::filesystem::path& File() const { return file_; }

 private:
  struct Direction {
    std::map<std::string, int> ids;
    int next = 0;
  };

  void Load();
  void Save();

  const boost::filesystem::path file_;
  std::mutex mutex_;
  bool loaded_ = false;
  // False when the file exists but could not be read: it is left alone rather than replaced by a
  // map that lacks its ids.
  bool writable_ = true;
  Direction directions_[2];
};

}  // namespace wave
