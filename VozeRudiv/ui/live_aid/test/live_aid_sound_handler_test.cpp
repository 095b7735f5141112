// The sound notices: mute warnings while they matter, with their unmute
// links, and the missing-device notice.
#include "ui/live_aid/live_aid_sound_handler.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "gui/pump.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/sound_settings_double.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using testsupport::gui::PumpUntil;

struct SoundRig {
  SoundRig() { handler.Init(&sound, &calls); }
  void CallStarts() {
    calls.known.push_back(boost::make_shared<doubles::LocalCallChannelDouble>());
    calls.added(calls.known.back());
  }
  void CallEnds() {
    auto ended = calls.known.back();
    calls.known.pop_back();
    calls.removed(ended);
  }
  std::wstring Text(const mdl::LiveAidItem* item) const { return item && item->IsShown() ? item->GetText() : L""; }

  std::shared_ptr<mdl::LiveAidManager> manager = std::make_shared<mdl::LiveAidManager>();
  doubles::SoundSettingsDouble sound;
  doubles::LocalCallManagerDouble calls;
  gui::LiveAidSoundHandler handler{manager};
};

TEST(LiveAidSoundHandler, TheMicrophoneWarningStandsWhileACallRunsMuted) {
  SoundRig rig;
  rig.sound.ReportMic(true);
  EXPECT_EQ(rig.handler.GetMicrophoneNotice(), nullptr) << "no call, nothing to warn of";
  rig.CallStarts();
  EXPECT_EQ(rig.Text(rig.handler.GetMicrophoneNotice()), L"Your microphone is on mute. [Unmute microphone.]");
  const mdl::LiveAidItem* first = rig.handler.GetMicrophoneNotice();
  rig.CallStarts();
  EXPECT_EQ(rig.handler.GetMicrophoneNotice(), first) << "a second check keeps the warning";
  rig.CallEnds();
  EXPECT_NE(rig.handler.GetMicrophoneNotice(), nullptr) << "one call still runs";
  rig.CallEnds();
  EXPECT_EQ(rig.handler.GetMicrophoneNotice(), nullptr);

  rig.CallStarts();
  auto* link = rig.handler.GetMicrophoneNotice()->FindMember(L"Unmute microphone.");
  ASSERT_NE(link, nullptr);
  link->OnClick();
  ASSERT_TRUE(PumpUntil([&] { return rig.sound.micSets == std::vector<bool>{false}; }));
  rig.sound.ReportMic(false);
  EXPECT_EQ(rig.handler.GetMicrophoneNotice(), nullptr);
}

TEST(LiveAidSoundHandler, SpeakerWarningsAndErrorsReplaceEachOther) {
  SoundRig rig;
  rig.sound.ReportSpeakerMute(true);
  EXPECT_EQ(rig.Text(rig.handler.GetSpeakerNotice()), L"Your speakers are on mute. [Unmute speakers.]")
      << "with no call as well";
  rig.sound.speakerFailure = true;
  rig.sound.ReportSpeakerMute(true);
  EXPECT_EQ(rig.Text(rig.handler.GetSpeakerNotice()), L"Error checking speakers: speakers gone: 2");
  rig.handler.GetSpeakerNotice();
  rig.sound.speakerFailure = false;
  rig.sound.ReportSpeakerMute(false);
  EXPECT_EQ(rig.handler.GetSpeakerNotice(), nullptr);

  rig.sound.ReportSpeakerMute(true);
  rig.sound.speakerFailure = true;
  rig.handler.GetSpeakerNotice()->FindMember(L"Unmute speakers.")->Click();
  EXPECT_EQ(rig.Text(rig.handler.GetSpeakerNotice()), L"Error unmuting speakers: speakers gone: 2");
}

TEST(LiveAidSoundHandler, NoSoundDeviceIsToldUntilOneIsThere) {
  SoundRig rig;
  EXPECT_EQ(rig.handler.GetDeviceNotice(), nullptr);
  rig.sound.ReportSoundCard(false);
  EXPECT_EQ(rig.Text(rig.handler.GetDeviceNotice()), L"No speaker or microphone detected");
  rig.sound.ReportSoundCard(true);
  EXPECT_EQ(rig.handler.GetDeviceNotice(), nullptr);
}

}  // namespace
