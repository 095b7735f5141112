#include "platform/linux/audio/line_volume.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/audio/pulse_client.h"

namespace {

using audio::kNormalVolume;

TEST(LineVolumeTest, EveryLineVolumeReadsBackAsWritten) {
  for (int volume = 0; volume <= 255; ++volume) {
    EXPECT_EQ(audio::LineVolumeFromServer(audio::ServerVolumeFromLine(volume)), volume);
  }
}

TEST(LineVolumeTest, EndsAndHalfWay) {
  struct Case {
    std::uint32_t server;
    int line;
  };
  const std::vector<Case> fromServer = {{0, 0},
                                        {kNormalVolume / 2, 127},
                                        {kNormalVolume, 255},
                                        {kNormalVolume * 3 / 2, 255},
                                        {0xffffffffU, 255}};
  for (const Case& c : fromServer) {
    EXPECT_EQ(audio::LineVolumeFromServer(c.server), c.line) << c.server;
  }
  const std::vector<Case> fromLine = {{0, 0}, {0, -20}, {kNormalVolume, 255}, {kNormalVolume, 1000}};
  for (const Case& c : fromLine) {
    EXPECT_EQ(audio::ServerVolumeFromLine(c.line), c.server) << c.line;
  }
}

}  // namespace
