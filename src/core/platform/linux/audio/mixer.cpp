/*
 * Presents one sound device as a set of mixer lines with volume and mute controls. The constructor
 * finds the device and builds the lines from its ports once; the line queries then search that
 * fixed table. A control id packs a line id with the kind of control, and reading or setting a
 * control goes to the server by device name. All lines therefore act on the same device-wide
 * volume and mute state.
 */
#include "platform/linux/audio/mixer.h"

#include <pulse/def.h>

#include <algorithm>

#include "brisolutils/exceptions.h"
#include "platform/linux/audio/sound_server.h"
#include "platform/mixer_exception.h"

namespace mixer {

namespace {

constexpr std::uint32_t kWholeLine = 0xffff;
// The kinds must fit the two low bits of a control id and differ from 0, which stands for an
// unsupported control.
constexpr std::uint32_t kVolumeKind = 1;
constexpr std::uint32_t kMuteKind = 2;
constexpr std::uint64_t kMixerVolumeMax = 0xffff;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Destination in the high 16 bits, source in the low: destination 1 as a whole is 0x1ffff, and its
// source 0 is 0x10000.
std::uint32_t LineId(std::uint32_t destination, std::uint32_t source) { return (destination << 16) | source; }

}  // namespace

// The port's kind decides; its name is searched only when the kind is Unknown. The search is
// case-sensitive and its order matters: an output name containing both "headphone" and "line"
// counts as headphones. Kinds that make no sense for the direction, such as a microphone on an
// output, come out undefined.
std::uint32_t ComponentTypeOfPort(bool isOutput, audio::PortKind kind, const std::string& portName) {
  using audio::PortKind;
  if (isOutput) {
    switch (kind) {
      case PortKind::Headphones:
      case PortKind::Headset:
        return kDstHeadphones;
      case PortKind::Speaker:
      case PortKind::Handset:
        return kDstSpeakers;
      case PortKind::Line:
        return kDstLine;
      case PortKind::Digital:
        return kDstDigital;
      case PortKind::Unknown:
        if (Contains(portName, "headphone")) return kDstHeadphones;
        if (Contains(portName, "speaker")) return kDstSpeakers;
        if (Contains(portName, "line")) return kDstLine;
        return kDstUndefined;
      default:
        return kDstUndefined;
    }
  }
  switch (kind) {
    case PortKind::Microphone:
    case PortKind::Headset:
    case PortKind::Handset:
      return kSrcMicrophone;
    case PortKind::Line:
      return kSrcLine;
    case PortKind::Aux:
      return kSrcAuxiliary;
    case PortKind::Digital:
      return kSrcDigital;
    case PortKind::Unknown:
      if (Contains(portName, "mic")) return kSrcMicrophone;
      if (Contains(portName, "line")) return kSrcLine;
      return kSrcUndefined;
    default:
      return kSrcUndefined;
  }
}

// Stands in for the port's type when a device has no ports. The direction matters: "handset" is a
// speaker for playback but a microphone for capture.
std::uint32_t ComponentTypeOfDevice(bool isOutput, const std::string& formFactor) {
  if (isOutput) {
    if (formFactor == "headphone" || formFactor == "headset" || formFactor == "hands-free")
      return kDstHeadphones;
    if (formFactor == "speaker" || formFactor == "internal" || formFactor == "handset") return kDstSpeakers;
    return kDstUndefined;
  }
  if (formFactor == "microphone" || formFactor == "webcam" || formFactor == "headset" ||
      formFactor == "handset" || formFactor == "hands-free" || formFactor == "internal") {
    return kSrcMicrophone;
  }
  return kSrcUndefined;
}

Mixer::Mixer(const std::shared_ptr<audio::SoundServer>& server, int waveDeviceId, bool isOutput)
    : isOutput_(isOutput), client_(server->Address(), audio::PulseClient::kWatchNothing, {}) {
  audio::SoundDevice device;
  try {
    // A lookup failure is rethrown with error code 1, so callers see a failed open rather than the
    // server's own error.
    device = audio::FindDevice(client_, server->Ids(), isOutput, waveDeviceId);
  } catch (const MixerException&) {
    MDL_THROW(MixerException("Can't mixerOpen", 1)
              << mdl::err_msg("Mixer::Mixer can't mixerOpen") << mdl::err_code(1));
  }
  name_ = device.name;
  caps_.name = device.name;

  std::vector<MixerLine> ports;
  for (const audio::SoundPort& port : device.ports) {
    MixerLine line;
    line.componentType = ComponentTypeOfPort(isOutput, port.kind, port.name);
    line.name = port.name;
    ports.push_back(line);
  }
  // A device without ports gets one line named after itself, so there is at least one destination
  // or source below.
  if (ports.empty()) {
    MixerLine line;
    line.componentType = ComponentTypeOfDevice(isOutput, device.formFactor);
    line.name = device.name;
    ports.push_back(line);
  }

  const std::uint32_t count = static_cast<std::uint32_t>(ports.size());
  if (isOutput) {
    // Stays 0 when no port matches the active one, so the wave line then hangs on the first
    // destination.
    std::uint32_t active = 0;
    for (std::uint32_t d = 0; d < count; ++d) {
      MixerLine& line = ports[d];
      line.destination = d;
      line.connections = 1;
      line.lineId = LineId(d, kWholeLine);
      lines_.push_back(Line{line, true});
      if (line.name == device.activePort) {
        active = d;
      }
    }
    // For playback each port is a destination, and the wave line is the source feeding the active
    // one. With two ports, the second active, the line ids are 0xffff, 0x1ffff and, for the wave
    // line, 0x10000.
    MixerLine waveOut;
    waveOut.componentType = kSrcWaveOut;
    waveOut.destination = active;
    waveOut.lineId = LineId(active, 0);
    waveOut.name = device.name;
    lines_.push_back(Line{waveOut, false});
    caps_.destinations = count;
  } else {
    // Capture is the mirror image: one destination, with the ports as its sources. Two ports give
    // the line ids 0xffff, 0 and 1.
    MixerLine waveIn;
    waveIn.componentType = kDstWaveIn;
    waveIn.connections = count;
    waveIn.lineId = LineId(0, kWholeLine);
    waveIn.name = device.name;
    lines_.push_back(Line{waveIn, true});
    for (std::uint32_t s = 0; s < count; ++s) {
      MixerLine& line = ports[s];
      line.source = s;
      line.lineId = LineId(0, s);
      lines_.push_back(Line{line, false});
    }
    caps_.destinations = 1;
  }
}

// The pointer stays valid as long as the mixer, since lines_ is filled only in the constructor.
const Mixer::Line* Mixer::FindLine(std::uint32_t lineId) const {
  const auto found = std::find_if(lines_.begin(), lines_.end(),
                                  [lineId](const Line& line) { return line.line.lineId == lineId; });
  return found == lines_.end() ? nullptr : &*found;
}

// The argument carries the type in and the whole line out; it is left unchanged when nothing
// matches. Of several lines of one type, the first in table order wins.
void Mixer::GetLineInfoByComponentType(MixerLine& line) {
  for (const Line& candidate : lines_) {
    if (candidate.line.componentType == line.componentType) {
      line = candidate.line;
      return;
    }
  }
  MDL_THROW(MixerException("Can't mixerLineGetInfo", PA_ERR_NOENTITY)
            << mdl::err_msg("Can't mixerLineGetInfo") << mdl::err_code(PA_ERR_NOENTITY)
            << mdl::err_control_type(line.componentType));
}

void Mixer::GetLineInfoBySource(MixerLine& line) {
  for (const Line& candidate : lines_) {
    // A destination line shares its destination number with its sources, so the flag keeps it from
    // being returned as one of them.
    if (!candidate.isDestination && candidate.line.destination == line.destination &&
        candidate.line.source == line.source) {
      line = candidate.line;
      return;
    }
  }
  MDL_THROW(MixerException("Can't mixerLineGetInfo", PA_ERR_NOENTITY)
            << mdl::err_msg("Can't mixerGetLineInfo") << mdl::err_code(PA_ERR_NOENTITY)
            << mdl::err_source(line.source));
}

void Mixer::GetLineInfoByDestination(MixerLine& line) {
  for (const Line& candidate : lines_) {
    if (candidate.isDestination && candidate.line.destination == line.destination) {
      line = candidate.line;
      return;
    }
  }
  MDL_THROW(MixerException("Can't mixerLineGetInfo", PA_ERR_NOENTITY)
            << mdl::err_msg("Can't mixerGetLineInfo") << mdl::err_code(PA_ERR_NOENTITY)
            << mdl::err_source(line.source));
}

MixerControl Mixer::GetLineControlsOneByType(std::uint32_t lineId, std::uint32_t controlType) {
  const std::uint32_t kind = controlType == kControlVolume ? kVolumeKind
                             : controlType == kControlMute ? kMuteKind
                                                           : 0;
  if (kind == 0 || !FindLine(lineId)) {
    MDL_THROW(MixerException("Mixer::GetLineControlsOneByType::Can't mixerGetLineControls", 1)
              << mdl::err_msg("Can't mixerGetLineControls") << mdl::err_code(1)
              << mdl::err_control_type(controlType));
  }
  return MixerControl{(lineId << 2) | kind, controlType};
}

std::uint32_t Mixer::GetControlDetails(std::uint32_t controlId) {
  try {
    const audio::SoundDevice device = client_.GetDevice(isOutput_, name_);
    // Only the kind is read from the id; the line part has no effect on the result.
    switch (controlId & 3) {
      case kVolumeKind:
        // Truncates, and a device set above 100 % reads as 0xffff.
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kMixerVolumeMax, device.volume * kMixerVolumeMax / audio::kNormalVolume));
      case kMuteKind:
        return device.muted ? 1 : 0;
      default:
        break;
    }
  } catch (const MixerException&) {
  }
  // Reached both for an unknown kind and for a server failure swallowed above, so the two look
  // alike to the caller.
  MDL_THROW(MixerException("Mixer::GetControlDetails::Can't mixerGetControlDetails", 1)
            << mdl::err_msg("Can't mixerGetControlDetails") << mdl::err_code(1));
}

void Mixer::SetControlDetails(std::uint32_t controlId, std::uint32_t value) {
  try {
    switch (controlId & 3) {
      case kVolumeKind: {
        // Larger values count as 0xffff. The division below rounds up where reading truncates; 0
        // stays 0, and 0xffff gives exactly kNormalVolume.
        const std::uint64_t volume = std::min<std::uint64_t>(value, kMixerVolumeMax);
        client_.SetVolume(isOutput_, name_,
                          static_cast<std::uint32_t>((volume * audio::kNormalVolume + kMixerVolumeMax - 1) /
                                                     kMixerVolumeMax));
        return;
      }
      case kMuteKind:
        client_.SetMute(isOutput_, name_, value != 0);
        return;
      default:
        break;
    }
  } catch (const MixerException&) {
  }
  MDL_THROW(MixerException("Mixer::SetControlDetails::Can't mixerSetControlDetails", 1)
            << mdl::err_msg("Can't mixerSetControlDetails") << mdl::err_code(1));
}

MixerCaps Mixer::GetDevCaps() { return caps_; }

}  // namespace mixer
