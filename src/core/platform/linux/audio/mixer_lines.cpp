/*
 * Picks the mixer line that stands for a device's speaker or microphone and finds a control on it.
 * Lines are first gathered into a set keyed by component type, then a preference list chooses one,
 * and the mixer is asked for that line's control.
 */
#include "platform/linux/audio/mixer_lines.h"

#include "brisolutils/exceptions.h"
#include "platform/mixer_exception.h"

namespace mixer {

// Order matters: the first type present wins, ahead of lines of other types.
const std::vector<std::uint32_t> kMicrophonePreferences = {kSrcMicrophone, kSrcUndefined};
const std::vector<std::uint32_t> kSpeakerPreferences = {kDstSpeakers, kDstHeadphones, kDstUndefined};

LineSet GetMixerInputSources(IMixer& mixer) {
  MixerLine waveIn;
  waveIn.componentType = kDstWaveIn;
  mixer.GetLineInfoByComponentType(waveIn);
  if (waveIn.connections == 0) {
    MDL_THROW(MixerControlTypeException()
              << mdl::err_msg("GetMixerInputSources::Can't find any input connections"));
  }
  LineSet lines;
  for (std::uint32_t source = 0; source < waveIn.connections; ++source) {
    // Starting from the wave-in line carries over its destination index, which the source lookup
    // needs.
    MixerLine line = waveIn;
    line.source = source;
    mixer.GetLineInfoBySource(line);
    lines.emplace(line.componentType, line);
  }
  return lines;
}

LineSet GetMixerOutputDestinations(IMixer& mixer) {
  MixerLine line;
  line.componentType = kSrcWaveOut;
  mixer.GetLineInfoByComponentType(line);
  const MixerCaps caps = mixer.GetDevCaps();
  if (caps.destinations == 0) {
    MDL_THROW(MixerControlTypeException()
              << mdl::err_msg("GetMixerOutputDestinations::Can't find any output destinations"));
  }
  LineSet lines;
  for (std::uint32_t destination = 0; destination < caps.destinations; ++destination) {
    line.destination = destination;
    mixer.GetLineInfoByDestination(line);
    lines.emplace(line.componentType, line);
  }
  return lines;
}

// With kSpeakerPreferences, a set of kDstDigital and kDstHeadphones gives the headphones;
// kDstDigital and kDstMonitor match nothing, so the map's first key, kDstDigital, is taken.
MixerLine GetBestMixerLineMatch(const std::vector<std::uint32_t>& preferences, const LineSet& lines) {
  if (lines.empty()) {
    MDL_THROW(MixerControlTypeException() << mdl::err_msg("GetBestMixerLineMatch::No available components"));
  }
  for (const std::uint32_t type : preferences) {
    const auto found = lines.find(type);
    if (found != lines.end()) {
      return found->second;
    }
  }
  return lines.begin()->second;
}

std::uint32_t GetControlIdByComponentTypeAndControlType(IMixer& mixer, bool isOutput,
                                                        std::uint32_t controlType) {
  const MixerLine line = isOutput
                             ? GetBestMixerLineMatch(kSpeakerPreferences, GetMixerOutputDestinations(mixer))
                             : GetBestMixerLineMatch(kMicrophonePreferences, GetMixerInputSources(mixer));
  try {
    // The inner try lets a failed microphone lookup fall through to the wave-in line. For output
    // its rethrow lands in the outer catch, as does a failure of the wave-in attempt, so both end
    // as MixerControlTypeException with the mixer's message and code.
    try {
      return mixer.GetLineControlsOneByType(line.lineId, controlType).controlId;
    } catch (const MixerException&) {
      if (isOutput) {
        throw;
      }
    }
    // A microphone whose source line lacks the control is often controlled on the wave-in line.
    MixerLine waveIn;
    waveIn.componentType = kDstWaveIn;
    mixer.GetLineInfoByComponentType(waveIn);
    return mixer.GetLineControlsOneByType(waveIn.lineId, controlType).controlId;
  } catch (const MixerException& e) {
    MDL_THROW(MixerControlTypeException(e.Message(), e.Code())
              << mdl::err_msg("GetControlIdByComponentTypeAndControlType::Can't GetLineControlsOneByType")
              << mdl::err_code(e.Code()));
  }
}

}  // namespace mixer
