#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/audio/pulse_client.h"

namespace wave {
class DeviceIdMap;
}

namespace audio {

class ServerWatch;

// Where the audio classes find the sound server and how they number its devices. The program uses
// Default() throughout; tests hand their own server and id file to the classes.
class SoundServer {
 public:
  // `address` empty: the user's server, found the way the client library finds it.
  SoundServer(std::string address, std::shared_ptr<wave::DeviceIdMap> ids);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // The user's server and the user's id map (DeviceIdMap::DefaultFile()), one for the process.
  static std::shared_ptr<SoundServer> Default();

  const std::string& Address() const { return address_; }
  wave::DeviceIdMap& Ids() const { return *ids_; }
  const std::shared_ptr<wave::DeviceIdMap>& SharedIds() const { return ids_; }

  // The server's devices and their state as a connection of their own keeps them, for those that
  // must never wait for the server (the line controls). Made, and connecting, on first use; throws
  // MixerException when it can't be made.
  ServerWatch& Watch();

 private:
  std::string address_;
  std::shared_ptr<wave::DeviceIdMap> ids_;
  std::mutex watchMutex_;
  std::unique_ptr<ServerWatch> watch_;
};

// Wave device id → device, for the devices of one direction, ordered by id.
typedef std::map<int, SoundDevice> NumberedDevices;

NumberedDevices NumberDevices(const std::vector<SoundDevice>& devices, wave::DeviceIdMap& ids, bool isOutput);

// The device that has the wave device id among those present now, enumerated afresh. Throws
// MixerException "VistaGetAudioEndpoint, unknown sound device id" with the id as err_code when no
// device has it, and the client's MixerException when the server can't be asked.
SoundDevice FindDevice(PulseClient& client, wave::DeviceIdMap& ids, bool isOutput, int waveDeviceId);

}  // namespace audio
