#pragma once
// The mixer's view of a sound device: lines (destinations, and the sources that feed them) with
// component types, and volume and mute controls on the lines; and the rules that pick the line
// behind a device's microphone or speaker. The types keep the values the program has always used.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mixer {

// Component types of destination lines...
inline constexpr std::uint32_t kDstUndefined = 0x0000;
inline constexpr std::uint32_t kDstDigital = 0x0001;
inline constexpr std::uint32_t kDstLine = 0x0002;
inline constexpr std::uint32_t kDstMonitor = 0x0003;
inline constexpr std::uint32_t kDstSpeakers = 0x0004;
inline constexpr std::uint32_t kDstHeadphones = 0x0005;
inline constexpr std::uint32_t kDstTelephone = 0x0006;
inline constexpr std::uint32_t kDstWaveIn = 0x0007;
inline constexpr std::uint32_t kDstVoiceIn = 0x0008;
// ...and of source lines.
inline constexpr std::uint32_t kSrcUndefined = 0x1000;
inline constexpr std::uint32_t kSrcDigital = 0x1001;
inline constexpr std::uint32_t kSrcLine = 0x1002;
inline constexpr std::uint32_t kSrcMicrophone = 0x1003;
inline constexpr std::uint32_t kSrcSynthesizer = 0x1004;
inline constexpr std::uint32_t kSrcCompactDisc = 0x1005;
inline constexpr std::uint32_t kSrcTelephone = 0x1006;
inline constexpr std::uint32_t kSrcPcSpeaker = 0x1007;
inline constexpr std::uint32_t kSrcWaveOut = 0x1008;
inline constexpr std::uint32_t kSrcAuxiliary = 0x1009;
inline constexpr std::uint32_t kSrcAnalog = 0x100A;

// Control types.
inline constexpr std::uint32_t kControlVolume = 0x50030001;
inline constexpr std::uint32_t kControlMute = 0x20010002;

struct MixerLine {
  std::uint32_t componentType = 0;
  std::uint32_t lineId = 0;
  std::uint32_t destination = 0;  // the destination index (of the destination a source feeds)
  std::uint32_t source = 0;       // a source line's index under its destination
  std::uint32_t connections = 0;  // a destination's number of sources
  std::string name;
};

// Component type → line; of two lines with one type the first found is kept.
typedef std::map<std::uint32_t, MixerLine> LineSet;

struct MixerCaps {
  std::uint32_t destinations = 0;
  std::string name;
};

struct MixerControl {
  std::uint32_t controlId = 0;
  std::uint32_t controlType = 0;
};

// One open mixer. Every operation throws MixerException when the device refuses.
class IMixer {
 public:
  virtual ~IMixer() = default;

  // Fills the first line of line.componentType.
  virtual void GetLineInfoByComponentType(MixerLine& line) = 0;
  // Fills the source line.source of destination line.destination.
  virtual void GetLineInfoBySource(MixerLine& line) = 0;
  // Fills the destination line line.destination.
  virtual void GetLineInfoByDestination(MixerLine& line) = 0;
  virtual MixerControl GetLineControlsOneByType(std::uint32_t lineId, std::uint32_t controlType) = 0;
  // Volumes are 0–65535, mute states 0 or 1.
  virtual std::uint32_t GetControlDetails(std::uint32_t controlId) = 0;
  virtual void SetControlDetails(std::uint32_t controlId, std::uint32_t value) = 0;
  virtual MixerCaps GetDevCaps() = 0;
};

extern const std::vector<std::uint32_t> kMicrophonePreferences;
extern const std::vector<std::uint32_t> kSpeakerPreferences;

// The sources of the wave-in destination (the microphone side). Throws MixerControlTypeException
// when it has none.
LineSet GetMixerInputSources(IMixer& mixer);
// The destinations (the speaker side). Throws MixerControlTypeException when there are none.
LineSet GetMixerOutputDestinations(IMixer& mixer);
// The first line whose type comes in `preferences`, else the line of the smallest type. Throws
// MixerControlTypeException when `lines` is empty.
MixerLine GetBestMixerLineMatch(const std::vector<std::uint32_t>& preferences, const LineSet& lines);
// The control of `controlType` on the best speaker line or microphone line; for the microphone,
// the wave-in line's when the source line has none. Throws MixerControlTypeException.
std::uint32_t GetControlIdByComponentTypeAndControlType(IMixer& mixer, bool isOutput,
                                                        std::uint32_t controlType);

}  // namespace mixer
