#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "platform/linux/audio/mixer_lines.h"
#include "platform/linux/audio/pulse_client.h"

namespace audio {
class SoundServer;
}

namespace mixer {

// The component type of a device port, from its kind or, when the server gives none, its name.
std::uint32_t ComponentTypeOfPort(bool isOutput, audio::PortKind kind, const std::string& portName);
// The component type of the one line of a device without ports, from its form factor.
std::uint32_t ComponentTypeOfDevice(bool isOutput, const std::string& formFactor);

// The mixer of one sink or source of the sound server. A sink's ports are its destinations, each
// fed by the wave-out source; a source's ports are the sources of its wave-in destination. A
// device without ports has one such line. The server controls volume and mute per device, so
// every line has both controls, and all of them act on the device.
class Mixer : public IMixer, private boost::noncopyable {
 public:
  // Throws MixerException "Can't mixerOpen" when no device present has the wave device id or the
  // server can't be asked.
  Mixer(const std::shared_ptr<audio::SoundServer>& server, int waveDeviceId, bool isOutput);

  void GetLineInfoByComponentType(MixerLine& line) override;
  void GetLineInfoBySource(MixerLine& line) override;
  void GetLineInfoByDestination(MixerLine& line) override;
  MixerControl GetLineControlsOneByType(std::uint32_t lineId, std::uint32_t controlType) override;
  std::uint32_t GetControlDetails(std::uint32_t controlId) override;
  void SetControlDetails(std::uint32_t controlId, std::uint32_t value) override;
  MixerCaps GetDevCaps() override;

 private:
  struct Line {
    MixerLine line;
    bool isDestination;
  };

  const Line* FindLine(std::uint32_t lineId) const;

  const bool isOutput_;
  std::string name_;
  std::vector<Line> lines_;
  MixerCaps caps_;
  audio::PulseClient client_;
};

}  // namespace mixer
