/*
 * Runs the audio direction helper on small session descriptions built from text, then the device
 * map lookups. A wanted direction and an optional remote body go in, the local body is changed in
 * place, and the checks read both its parsed attributes and its newly encoded text. A missing
 * remote body and a remote audio without a direction attribute are separate inputs, so both are
 * tried.
 */
#include <gtest/gtest.h>

#include "engine/media/device_maps.h"
#include "engine/media/sdp_direction.h"
#include "resip/sdp_contents.h"

namespace {

using Medium = resip::SdpContents::Session::Medium;

// A null direction leaves the attribute out altogether. The optional video stream carries its own
// sendrecv on port 5000, so a test can tell a change to it from a change to the audio.
std::unique_ptr<resip::SdpContents> sdpWithAudio(const char* direction, bool withVideo = false) {
  std::string text = "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\nc=IN IP4 192.0.2.1\r\nt=0 0\r\n"
                     "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=ptime:20\r\n";
  if (direction) text += std::string("a=") + direction + "\r\n";
  if (withVideo) text += "m=video 5000 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=sendrecv\r\n";
  return std::make_unique<resip::SdpContents>(resip::HeaderFieldValue(resip::Data(text)),
                                              resip::SdpContents::getStaticType());
}

std::list<resip::Data> audioAttributes(const resip::SdpContents& sdp) {
  std::list<resip::Data> keys;
  for (const auto& [key, value] : sdp.session().media().front().items()) keys.push_back(key);
  return keys;
}

TEST(SdpDirection, CombinesWhatWeWantWithWhatTheRemoteSideCanDo) {
  struct Case {
    mdl::RtpDirection direction;
    const char* remote;  // the remote audio's direction; null: no remote body; "" no attribute
    const char* expected;
  };
  // The result sends only if we want to send and the remote side receives, and the reverse for
  // receiving. SendRecv against a remote sendonly therefore gives recvonly, and SendOnly against
  // sendonly leaves inactive. A value outside the enumeration also ends as inactive.
  const Case cases[] = {
      {mdl::SendOnly, "recvonly", "sendonly"}, {mdl::SendOnly, "sendonly", "inactive"},
      {mdl::SendOnly, "", "sendonly"},         {mdl::SendOnly, nullptr, "sendonly"},
      {mdl::SendRecv, nullptr, "sendrecv"},    {mdl::SendRecv, "sendonly", "recvonly"},
      {mdl::SendRecv, "inactive", "inactive"}, {mdl::RecvOnly, "sendrecv", "recvonly"},
      {mdl::RecvOnly, "recvonly", "inactive"}, {mdl::Inactive, "sendrecv", "inactive"},
      {static_cast<mdl::RtpDirection>(7), nullptr, "inactive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " from " + (c.remote ? c.remote : "(none)"));
    auto local = sdpWithAudio("sendrecv");
    const auto remote = c.remote ? sdpWithAudio(*c.remote ? c.remote : nullptr) : nullptr;
    mdl::SetAudioDirection(*local, c.direction, remote.get());
    // Comparing the whole key list shows that the old sendrecv is gone, ptime survived and exactly
    // one direction was added.
    EXPECT_EQ(audioAttributes(*local), (std::list<resip::Data>{"ptime", c.expected}));
    // Changed: written again, with the new direction.
    EXPECT_NE(local->getBodyData().view().find(std::string("a=") + c.expected + "\r\n"), std::string_view::npos);
  }
}

TEST(SdpDirection, TheLastRemoteAudioWithADirectionCountsAndOtherStreamsAreDisabled) {
  // The first remote audio says recvonly and the second sendonly. The local result recvonly can
  // come only from the second, as the first would have given sendonly.
  auto remote = sdpWithAudio("recvonly");
  Medium second("audio", 4002, 1, "RTP/AVP");
  second.addAttribute("sendonly");
  remote->session().addMedium(second);
  auto local = sdpWithAudio(nullptr, true);
  mdl::SetAudioDirection(*local, mdl::SendRecv, remote.get());
  EXPECT_TRUE(local->session().media().front().exists("recvonly"));
  // Port 0 is how SDP turns a stream off; the video's own direction attribute stays as it was.
  EXPECT_EQ(local->session().media().back().port(), 0u);
  EXPECT_TRUE(local->session().media().back().exists("sendrecv"));
  EXPECT_TRUE(mdl::HasDirectionAttribute(remote->session().media().front()));
  EXPECT_FALSE(mdl::HasDirectionAttribute(Medium("audio", 1, 1, "RTP/AVP")));
}

TEST(DeviceMaps, LookUpIdsAndNames) {
  const mdl::DeviceMap none;
  EXPECT_EQ(mdl::FindDeviceId(none, L"Speakers"), -1);
  EXPECT_EQ(mdl::GetDeviceName(none, 3), L"");
  EXPECT_FALSE(mdl::ContainsDevice(none, 0));
  const mdl::DeviceMap devices = {{5, L"Headset"}, {2, L"Speakers"}, {9, L"Headset"}};
  // Two devices share this name, and the lookup answers 5, not 9. Names are matched with case, as
  // the next check shows.
  EXPECT_EQ(mdl::FindDeviceId(devices, L"Headset"), 5);
  EXPECT_EQ(mdl::FindDeviceId(devices, L"headset"), -1);
  EXPECT_EQ(mdl::GetDeviceName(devices, 2), L"Speakers");
  EXPECT_TRUE(mdl::ContainsDevice(devices, 9));
}

}  // namespace
