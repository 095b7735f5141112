// The history's media player on a hand-moved clock over a media control
// that only counts.
#include "history/media_player.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_doubles.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

namespace ch = mdl::commhist;
using historytest::Entry;

struct PlayerRig {
  PlayerRig() {
    for (const std::int64_t id : {3, 5}) cache.WriteVoicemail(id, "RIFF");
    player = std::make_unique<gui::MediaPlayer>(std::make_unique<historytest::MediaControlDouble>(log), &cache,
                                                &history, &calls, timers);
    heard = player->ConnectStateChanged([this](const ch::HistoryItemPtr& item) { reports.push_back(item->itemId); });
  }

  testsupport::TempDir folder;
  historytest::CacheDouble cache{folder.Path()};
  historytest::HistoryDouble history;
  doubles::LocalCallManagerDouble calls;
  testsupport::ManualTimerSource timers;
  historytest::MediaControlDouble::Log log;
  std::unique_ptr<gui::MediaPlayer> player;
  std::vector<std::int64_t> reports;
  gui::IMediaPlayer::StateSignal::Connection heard;
};

TEST(MediaPlayer, OnlyCachedVoicemailAndRecordingsPlayAndTheEntryPlayingGoesOn) {
  PlayerRig r;
  const auto voicemail = Entry(3, ch::VOICEMAIL);
  for (const ch::ItemType type : {ch::FAX, ch::MISSED_CALL, ch::IM}) {
    EXPECT_FALSE(r.player->Play(Entry(3, type))) << type;
  }
  EXPECT_TRUE(r.log.loads.empty());
  ASSERT_TRUE(r.player->Play(voicemail));
  r.timers.Advance(gui::MediaPlayer::kStartDelayMs);
  EXPECT_EQ(r.log.state, gui::IMediaControl::Playing);
  // Not downloaded yet: refused, and the voicemail goes on.
  EXPECT_FALSE(r.player->Play(Entry(4, ch::VOICEMAIL)));
  EXPECT_EQ(r.player->GetState(voicemail), 2);
  EXPECT_EQ(r.player->GetCurrentItem(), voicemail);
  // Another record of the same entry (the list fetched afresh) is that entry.
  EXPECT_EQ(r.player->GetState(Entry(3, ch::VOICEMAIL)), 2);
  EXPECT_EQ(r.log.loads, std::vector<std::wstring>{r.cache.GetVoicemailPath(3)});
}

TEST(MediaPlayer, PlaybackStartsLaterAndTicksEverySecondOnlyWhilePlaying) {
  PlayerRig r;
  const auto voicemail = Entry(3, ch::VOICEMAIL);
  ASSERT_TRUE(r.player->Play(voicemail));
  EXPECT_EQ(r.log.state, gui::IMediaControl::Stopped) << "loaded, not yet playing";
  r.timers.Advance(349);
  EXPECT_TRUE(r.reports.empty());
  r.timers.Advance(1);
  EXPECT_EQ(r.log.calls, std::vector<std::string>{"play"});
  EXPECT_EQ(r.reports, std::vector<std::int64_t>{3});
  r.timers.Advance(650);
  r.timers.Advance(1000);
  EXPECT_EQ(r.reports.size(), 3u) << "at 350 ms, 1 s and 2 s";

  // Paused: told once, then one more tick tells nothing new and ticks end.
  r.log.position = 30000;
  EXPECT_TRUE(r.player->Pause(voicemail));
  EXPECT_EQ(r.reports.size(), 4u);
  r.timers.Advance(1000);
  const std::size_t paused = r.reports.size();
  r.timers.Advance(5000);
  EXPECT_EQ(r.reports.size(), paused) << "no ticks while paused";
  EXPECT_FALSE(r.timers.NextDueIn());
  // Playing on ticks again, from where it stood.
  EXPECT_TRUE(r.player->Play(voicemail));
  EXPECT_EQ(r.log.calls.back(), "play");
  r.timers.Advance(1000);
  EXPECT_EQ(r.reports.size(), paused + 1);

  // Played to its end: the control says so, the rows hear it once, and
  // the next play starts at the beginning.
  r.log.state = gui::IMediaControl::Stopped;
  r.log.position = r.log.length;
  r.log.end();
  EXPECT_EQ(r.reports.size(), paused + 2);
  r.timers.Advance(3000);
  EXPECT_EQ(r.reports.size(), paused + 2);
  EXPECT_TRUE(r.player->Play(voicemail));
  EXPECT_EQ(r.log.calls[r.log.calls.size() - 2], "seek 0");
}

TEST(MediaPlayer, AnotherEntryStopsTheFirstAndAFailedLoadLeavesNoneCurrent) {
  PlayerRig r;
  const auto first = Entry(3, ch::VOICEMAIL);
  const auto second = Entry(5, ch::RECORDING);
  ASSERT_TRUE(r.player->Play(first));
  r.timers.Advance(400);
  r.reports.clear();
  r.log.loadResult = gui::IMediaControl::UnsupportedFormat;
  EXPECT_FALSE(r.player->Play(second));
  EXPECT_EQ(r.reports, std::vector<std::int64_t>{3}) << "the first hears it stopped before the load";
  EXPECT_FALSE(r.player->GetCurrentItem());
  EXPECT_EQ(r.player->GetLastFailure(), gui::IMediaPlayer::FormatNotPlayable);
  EXPECT_EQ(r.player->GetState(first), 0);
  r.log.loadResult = gui::IMediaControl::NotReadable;
  EXPECT_FALSE(r.player->Play(second));
  EXPECT_EQ(r.player->GetLastFailure(), gui::IMediaPlayer::FileNotReadable);
  r.log.loadResult = gui::IMediaControl::Loaded;
  ASSERT_TRUE(r.player->Play(second));
  EXPECT_EQ(r.player->GetLastFailure(), gui::IMediaPlayer::NoFailure);

  // Seeking and the neutral answers of an entry that is not current.
  r.player->Seek(second, 75);
  EXPECT_EQ(r.log.position, 75000);
  r.player->Seek(first, 10);
  EXPECT_EQ(r.log.position, 75000);
  EXPECT_EQ(r.player->GetPosition(first), -1);
  EXPECT_EQ(r.player->GetLength(first), 0);
  EXPECT_FALSE(r.player->Pause(first));
  EXPECT_EQ(r.player->GetPosition(second), 75000);
  EXPECT_EQ(r.player->GetLength(second), 90000);
}

TEST(MediaPlayer, ACallPausesAndAnEntryThatLeavesTheHistoryStops) {
  PlayerRig r;
  const auto voicemail = Entry(3, ch::VOICEMAIL);
  r.calls.AddChannel(nullptr);
  EXPECT_TRUE(r.log.calls.empty()) << "nothing current, nothing paused";
  ASSERT_TRUE(r.player->Play(voicemail));
  r.timers.Advance(400);
  r.calls.AddChannel(nullptr);
  EXPECT_EQ(r.log.calls.back(), "pause");
  EXPECT_EQ(r.player->GetState(voicemail), 1);

  // Listed as removed while the history still holds the id: replaced, so
  // the playback stays.
  r.history.held.push_back(voicemail);
  r.history.updated({}, {Entry(3, ch::VOICEMAIL)}, {});
  EXPECT_TRUE(r.player->GetCurrentItem());
  r.history.held.clear();
  r.history.updated({}, {Entry(7, ch::VOICEMAIL)}, {});
  EXPECT_TRUE(r.player->GetCurrentItem()) << "another entry went";
  r.history.updated({}, {Entry(3, ch::VOICEMAIL)}, {});
  EXPECT_FALSE(r.player->GetCurrentItem());
  EXPECT_EQ(r.log.calls.back(), "stop");
}

}  // namespace
