// The codec objects the library offers for SetExternalSendCodec and
// SetExternalReceiveCodec: G.729 and AMR, between two engines.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "media_harness.h"
#include "sonvex/amr_codec.h"
#include "sonvex/codec.h"
#include "sonvex/g729_codec.h"
#include "sonvex/rtp_packet.h"
#include "sonvex/voe_codec.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;
using mediatest::ToneCapture;

struct ExternalCase {
  const char* name;
  std::function<std::unique_ptr<sonvex::Codec>()> make;
  std::size_t payloadBytes;
  double minSnrDb;
};

class ExternalCodecCall : public ::testing::TestWithParam<ExternalCase> {};

TEST_P(ExternalCodecCall, carriesAToneBothWays) {
  const ExternalCase& c = GetParam();
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, farWave);
  auto sendSide = c.make(), receiveSide = c.make();
  ASSERT_TRUE(sendSide && receiveSide);
  a.SendTo(b);
  ASSERT_EQ(0, a.codec->SetExternalSendCodec(a.channel, sendSide->getEncoderPayloadType(), sendSide->getEncoder()));
  ASSERT_EQ(0, b.codec->SetExternalReceiveCodec(b.channel, receiveSide->getEncoderPayloadType(),
                                                receiveSide->getDecoder(), receiveSide->getSampleRate()));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 300);
  auto report = mediatest::AnalyseTone(mediatest::ReadWave(farWave), 1000, 1000, 2900);
  std::printf("tone through %s: present %.0f %%, SNR median %.1f dB\n", c.name, report.present * 100,
              report.medianSnrDb);
  EXPECT_EQ(1.0, report.present);
  EXPECT_GT(report.medianSnrDb, c.minSnrDb);
  auto packets = b.transport->Arrived();
  ASSERT_GT(packets.size(), 10u);
  sonvex::RtpHeader h;
  ASSERT_TRUE(sonvex::ParseRtpHeader(packets[5].data(), packets[5].size(), h));
  EXPECT_EQ(sendSide->getEncoderPayloadType(), h.payloadType);
  EXPECT_EQ(c.payloadBytes, h.payloadBytes);
  // Taken back: the payload type is no longer decoded.
  EXPECT_EQ(0, b.codec->SetExternalReceiveCodec(b.channel, receiveSide->getEncoderPayloadType(), nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ExternalCodecCall,
    ::testing::Values(
        ExternalCase{"g729", [] { return std::make_unique<sonvex::G729Codec>(); }, 20, 10},
        // 12.2 kbit/s: 244 speech bits; octet-aligned adds a CMR and a ToC byte.
        ExternalCase{"amrOctetAligned", [] { return sonvex::AmrCodecFactory::createInstance(114, "octet-align=1"); }, 33,
                     10},
        ExternalCase{"amrBandwidthEfficient", [] { return sonvex::AmrCodecFactory::createInstance(114, ""); }, 32, 10},
        // 7.95 kbit/s when the mode set says so: 159 bits + 10 bits of header.
        ExternalCase{"amrModeSet", [] { return sonvex::AmrCodecFactory::createInstance(96, "mode-set=0,2,5"); }, 22,
                     8}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
  const char* fmtp;
  bool amr;
};

class AmrFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AmrFormats, areSupportedOnlyWhenSpokenHere) {
  EXPECT_EQ(GetParam().amr, sonvex::AmrCodec::isFormatSupported(GetParam().fmtp)) << GetParam().fmtp;
  EXPECT_EQ(GetParam().amr, sonvex::AmrCodecFactory::createInstance(97, GetParam().fmtp) != nullptr);
  // Debian's opencore cannot encode AMR-WB.
  EXPECT_FALSE(sonvex::AmrWbCodec::isFormatSupported(GetParam().fmtp));
  EXPECT_EQ(nullptr, sonvex::AmrWbCodecFactory::createInstance(97, GetParam().fmtp));
}

INSTANTIATE_TEST_SUITE_P(Fmtp, AmrFormats,
                         ::testing::Values(FormatCase{"", true}, FormatCase{"mode-change-capability=2; max-red=0", true},
                                           FormatCase{"octet-align=1; mode-set=7", true},
                                           FormatCase{"octet-align=1; crc=1", false},
                                           FormatCase{"robust-sorting=1", false}, FormatCase{"interleaving=4", false},
                                           FormatCase{"mode-set=8,9", false}, FormatCase{"mode-set=x", false}));

TEST(G729, describesItselfAsTheStaticPayloadType) {
  EXPECT_EQ(18, sonvex::G729Codec::g729CodecInst.pltype);
  EXPECT_STREQ("G729", sonvex::G729Codec::g729CodecInst.plname);
  EXPECT_EQ(8000, sonvex::G729Codec::g729CodecInst.plfreq);
}

}  // namespace
