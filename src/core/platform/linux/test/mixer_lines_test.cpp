/*
 * Tests how a mixer line and control are picked for the microphone and speaker sides, and how the
 * sound server's ports and devices map to component types. No sound server is needed: a fake mixer
 * answers from a table of lines and hands out ids that encode the line and the control. One
 * expected number thus shows both which line was picked and which of its controls. Where no
 * control can be had, the tests look at the exception's own message and at the details attached to
 * it.
 */
#include "platform/linux/audio/mixer_lines.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include "platform/linux/audio/mixer.h"
#include "platform/mixer_exception.h"

namespace {

using namespace mixer;

struct FakeLine {
  std::uint32_t type;
  std::vector<std::uint32_t> controls;
};

// What a line offers is a plain list of control types, so leaving one out is how a row makes the
// fake refuse it.
const std::vector<std::uint32_t> kBoth = {kControlVolume, kControlMute};
const std::vector<std::uint32_t> kVolumeOnly = {kControlVolume};

// A device with the given lines on the side asked for: the sources of the wave-in line, or the
// destinations. Line ids: the wave-in line 100, its sources 200 + index, destinations 300 + index.
class FakeMixer : public IMixer {
 public:
  FakeMixer(bool isOutput, std::vector<FakeLine> lines, std::vector<std::uint32_t> waveInControls)
      : isOutput_(isOutput), lines_(std::move(lines)), waveInControls_(std::move(waveInControls)) {}

  void GetLineInfoByComponentType(MixerLine& line) override {
    // Just an input device has the wave-in line. The connection count is the size of the table, so
    // the row without sources reports 0 here.
    if (line.componentType == kDstWaveIn && !isOutput_) {
      line.lineId = 100;
      line.connections = static_cast<std::uint32_t>(lines_.size());
      return;
    }
    // Control ids of this line would start at 4001, so none of the expected 30xx ids can come from
    // it.
    if (line.componentType == kSrcWaveOut && isOutput_) {
      line.lineId = 400;
      return;
    }
    // Asking a device for a line of the other side ends here, for example the wave-in line of an
    // output.
    throw MixerException("Can't mixerLineGetInfo", 5);
  }
  void GetLineInfoBySource(MixerLine& line) override {
    // at() throws std::out_of_range for an index past the table. That is no mixer exception, so a
    // walk beyond the last line fails the test instead of passing as a refusal.
    line.componentType = lines_.at(line.source).type;
    line.lineId = 200 + line.source;
  }
  void GetLineInfoByDestination(MixerLine& line) override {
    line.componentType = lines_.at(line.destination).type;
    line.lineId = 300 + line.destination;
  }
  MixerControl GetLineControlsOneByType(std::uint32_t lineId, std::uint32_t controlType) override {
    // Turns the line id back into a table index: 201 and 301 both give 1. The wave-in line has to
    // be singled out first, since 100 % 100 is 0 and would read as the first source. This holds
    // for tables of up to 100 lines.
    const std::vector<std::uint32_t>& controls =
        lineId == 100 ? waveInControls_ : lines_.at(lineId % 100).controls;
    // Code 1 and this text are what the refused rows expect to find again in the exception that
    // reaches them.
    if (std::find(controls.begin(), controls.end(), controlType) == controls.end()) {
      throw MixerException("Mixer::GetLineControlsOneByType::Can't mixerGetLineControls", 1);
    }
    return MixerControl{lineId * 10 + (controlType == kControlVolume ? 1 : 2), controlType};
  }
  // Choosing a control needs no value, so reading gives 0 and writing does nothing.
  std::uint32_t GetControlDetails(std::uint32_t) override { return 0; }
  void SetControlDetails(std::uint32_t, std::uint32_t) override {}
  // The first field is the size of the table, which is 0 in the row without destinations.
  MixerCaps GetDevCaps() override { return MixerCaps{static_cast<std::uint32_t>(lines_.size()), "fake"}; }

 private:
  bool isOutput_;
  std::vector<FakeLine> lines_;
  std::vector<std::uint32_t> waveInControls_;
};

TEST(MixerLinesTest, ChoosesTheLineAndControlBehindMicrophoneAndSpeaker) {
  struct Case {
    const char* what;
    bool isOutput;
    std::vector<FakeLine> lines;
    std::vector<std::uint32_t> waveInControls;
    std::uint32_t controlType;
    std::optional<std::uint32_t> controlId;  // else MixerControlTypeException with:
    std::string detail;
    // Left empty where the failure does not start from a refused control; the error code is then
    // not checked either.
    std::string message;
  };
  // The outer text names the step that gave up, the inner one the refusal of the fake that caused
  // it. A refused row expects both, in different places of the same exception.
  const std::string kCantGetControl = "GetControlIdByComponentTypeAndControlType::Can't GetLineControlsOneByType";
  const std::string kRefused = "Mixer::GetLineControlsOneByType::Can't mixerGetLineControls";
  // clang-format off
  const std::vector<Case> cases = {
      {"microphone before line", false, {{kSrcLine, kBoth}, {kSrcMicrophone, kBoth}}, kBoth, kControlVolume,
       2011, "", ""},
      {"no preferred source: the smallest type", false, {{kSrcAuxiliary, kBoth}, {kSrcLine, kBoth}}, kBoth,
       kControlMute, 2012, "", ""},
      {"two microphones: the first", false, {{kSrcMicrophone, kBoth}, {kSrcMicrophone, kBoth}}, kBoth,
       kControlVolume, 2001, "", ""},
      {"microphone without mute: the wave-in line's", false, {{kSrcMicrophone, kVolumeOnly}}, kBoth,
       kControlMute, 1002, "", ""},
      {"neither has mute", false, {{kSrcMicrophone, kVolumeOnly}}, kVolumeOnly, kControlMute,
       std::nullopt, kCantGetControl, kRefused},
      {"no sources", false, {}, kBoth, kControlVolume,
       std::nullopt, "GetMixerInputSources::Can't find any input connections", ""},
      {"headphones without speakers", true, {{kDstLine, kBoth}, {kDstHeadphones, kBoth}}, {}, kControlVolume,
       3011, "", ""},
      {"speakers before headphones", true, {{kDstHeadphones, kBoth}, {kDstSpeakers, kBoth}}, {}, kControlVolume,
       3011, "", ""},
      {"no preferred destination: the smallest type", true, {{kDstLine, kBoth}, {kDstDigital, kBoth}}, {},
       kControlMute, 3012, "", ""},
      {"speaker without volume: no fall-back", true, {{kDstSpeakers, {kControlMute}}}, {}, kControlVolume,
       std::nullopt, kCantGetControl, kRefused},
      {"no destinations", true, {}, {}, kControlVolume,
       std::nullopt, "GetMixerOutputDestinations::Can't find any output destinations", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each row gets a fake of its own, built from copies of the row's lists.
    FakeMixer fake(c.isOutput, c.lines, c.waveInControls);
    if (c.controlId) {
      EXPECT_EQ(GetControlIdByComponentTypeAndControlType(fake, c.isOutput, c.controlType), *c.controlId)
          << c.what;
      continue;
    }
    try {
      GetControlIdByComponentTypeAndControlType(fake, c.isOutput, c.controlType);
      // ADD_FAILURE records the miss and lets the remaining rows run, where FAIL would leave the
      // test.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const MixerControlTypeException& e) {
      // The lookup gives a null pointer when the detail was not attached, hence the assertion
      // before it is read.
      const std::string* detail = boost::get_error_info<mdl::err_msg>(e);
      ASSERT_TRUE(detail) << c.what;
      EXPECT_EQ(*detail, c.detail) << c.what;
      EXPECT_EQ(e.Message(), c.message) << c.what;
      EXPECT_TRUE(boost::get_error_info<mdl::err_file>(e)) << c.what;
      // A refusal carries its code twice, as the exception's own and as an attached detail, and
      // both must be the fake's 1.
      if (!c.message.empty()) {
        EXPECT_EQ(e.Code(), 1) << c.what;
        EXPECT_EQ(*boost::get_error_info<mdl::err_code>(e), 1) << c.what;
      }
    }
  }
}

TEST(MixerLinesTest, NoLinesToChooseFrom) {
  try {
    // Calls the choice directly with an empty set. The rows without lines above end earlier, with
    // the message of the step that collects the lines.
    GetBestMixerLineMatch(kSpeakerPreferences, LineSet());
    FAIL() << "no exception";
  } catch (const MixerControlTypeException& e) {
    EXPECT_EQ(*boost::get_error_info<mdl::err_msg>(e), "GetBestMixerLineMatch::No available components");
    EXPECT_STREQ(e.what(), "");
  }
}

// A known port kind gives the type for its direction: a headset is headphones as an output and a
// microphone as an input. For an unknown kind the name is used, so "analog-input-front-mic" gives
// a microphone, and a name without a hint gives the undefined type of that side. A microphone as
// an output is undefined too.
TEST(MixerLinesTest, ComponentTypesOfTheServersPortsAndDevices) {
  using audio::PortKind;
  struct PortCase {
    bool isOutput;
    PortKind kind;
    const char* name;
    std::uint32_t type;
  };
  const std::vector<PortCase> ports = {
      {true, PortKind::Speaker, "analog-output-speaker", kDstSpeakers},
      {true, PortKind::Headphones, "analog-output-headphones", kDstHeadphones},
      {true, PortKind::Headset, "headset-output", kDstHeadphones},
      {true, PortKind::Digital, "hdmi-output-0", kDstDigital},
      {true, PortKind::Line, "analog-output-lineout", kDstLine},
      {true, PortKind::Unknown, "analog-output-headphones", kDstHeadphones},
      {true, PortKind::Unknown, "analog-output-speaker", kDstSpeakers},
      {true, PortKind::Unknown, "analog-output", kDstUndefined},
      {true, PortKind::Microphone, "odd", kDstUndefined},
      {false, PortKind::Microphone, "analog-input-mic", kSrcMicrophone},
      {false, PortKind::Headset, "headset-input", kSrcMicrophone},
      {false, PortKind::Line, "analog-input-linein", kSrcLine},
      {false, PortKind::Aux, "analog-input-aux", kSrcAuxiliary},
      {false, PortKind::Unknown, "analog-input-front-mic", kSrcMicrophone},
      {false, PortKind::Unknown, "analog-input-linein", kSrcLine},
      {false, PortKind::Unknown, "analog-input", kSrcUndefined},
  };
  for (const PortCase& c : ports) {
    EXPECT_EQ(ComponentTypeOfPort(c.isOutput, c.kind, c.name), c.type) << c.name << " output " << c.isOutput;
  }
  struct DeviceCase {
    bool isOutput;
    const char* formFactor;
    std::uint32_t type;
  };
  // A device has just its form factor to go by. A webcam counts as a microphone; an empty or
  // unmatched one gives the undefined type of its direction.
  const std::vector<DeviceCase> devices = {
      {true, "headset", kDstHeadphones}, {true, "speaker", kDstSpeakers},    {true, "", kDstUndefined},
      {false, "webcam", kSrcMicrophone}, {false, "headset", kSrcMicrophone}, {false, "tv", kSrcUndefined},
  };
  for (const DeviceCase& c : devices) {
    EXPECT_EQ(ComponentTypeOfDevice(c.isOutput, c.formFactor), c.type)
        << c.formFactor << " output " << c.isOutput;
  }
}

}  // namespace
