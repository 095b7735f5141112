// Every paint of a running call's row, read as the toolkit drew it (before
// it reaches the screen), shows the row's state badge while the row is
// updated in each way a call updates it: a program test that read the
// screen saw a row without its badge about once in a thousand reads, too
// seldom for a screen read to tell which update drew it. Closed and open
// rows, each update many times; both the paints that redraw the whole row
// and those that redraw its badge are read (a hidden badge is missed by
// the second, a paint of the badge alone by the first). A paint without
// the badge fails with the rounds whose updates drew it.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "call_row_fixture.h"
#include "gui/paint_reader.h"

namespace {

using namespace calltest;

// A column of the connected state's green (93, 169, 46) at least as high
// as a line of small text: the badge, not a lamp's few pixels.
bool ShowsTheBadge(const wxImage& picture) {
  constexpr int kBadgeHeight = 10;
  for (int x = 0; x < picture.GetWidth(); ++x) {
    int run = 0;
    for (int y = 0; y < picture.GetHeight() && run < kBadgeHeight; ++y) {
      const bool green = std::abs(picture.GetRed(x, y) - 93) < 8 && std::abs(picture.GetGreen(x, y) - 169) < 8 &&
                         std::abs(picture.GetBlue(x, y) - 46) < 8;
      run = green ? run + 1 : 0;
    }
    if (run >= kBadgeHeight) return true;
  }
  return false;
}

TEST_F(LocalCallRowTest, EveryPaintOfARunningCallsRowShowsItsBadge) {
  auto other = boost::make_shared<LocalCallChannelDouble>();
  struct Update {
    const char* what;
    std::function<void(int)> make;
  };
  const std::vector<Update> updates = {
      {"the running time", [&](int i) { Tick(i); }},
      {"the call's update", [&](int) { channel_->channelUpdated(channel_); }},
      {"the state told again", [&](int) { channel_->Move(State::StateConnected, L"Connected"); }},
      {"the quality", [&](int i) { channel_->levelsChanged(channel_, 0, 0, 60 + i % 40); }},
      {"the encryption",
       [&](int i) { channel_->encryptionChanged(channel_, i % 2 == 0 ? mdl::Encrypted : mdl::NotEncrypted); }},
      // A notice that comes and goes resizes the live aid list above the
      // row, which draws at once (Update) while the row is laid out anew.
      {"a media notice", [&](int i) { channel_->micTooLow(channel_, i % 2 == 0); }},
      // "Transfer to here" shows and goes beside the badge.
      {"another call's transfer",
       [&](int i) {
         if (i % 2 == 0) {
           appState_.SetTransferStarted(other.get());
         } else {
           appState_.SetTransferFinished();
         }
       }},
  };
  constexpr int kRounds = 40;
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open row" : "closed row");
    channel_->Move(State::StateConnected, L"Connected");
    row_ = new gui::LocalCallListItem(list_, list_, channel_, false);
    list_->AddItem(row_);
    list_->ExpandItem(row_, open);
    frame_->Layout();
    PumpIdle();
    for (const Update& update : updates) {
      SCOPED_TRACE(update.what);
      std::vector<int> blank;
      int round = 0;
      const auto read = [&](const wxImage& picture) {
        if (!ShowsTheBadge(picture)) blank.push_back(round);
      };
      const testsupport::gui::PaintReader rowPaints(*row_, read);
      const testsupport::gui::PaintReader badgePaints(*row_->GetDurationText(), read);
      for (; round < kRounds; ++round) {
        const int before = rowPaints.Count();
        update.make(round);
        // The row drawn again after the update, whatever the update drew.
        row_->Refresh();
        ASSERT_TRUE(PumpUntil([&] { return rowPaints.Count() > before; })) << "no paint of the row in round " << round;
      }
      EXPECT_GE(rowPaints.Count(), kRounds);
      EXPECT_EQ(blank, std::vector<int>{}) << "rounds whose paints drew the row without its badge, of "
                                           << rowPaints.Count() << " paints of the row and " << badgePaints.Count()
                                           << " of its badge";
    }
    appState_.SetTransferFinished();
    channel_->micTooLow(channel_, false);
    list_->RemoveItem(row_);
    row_ = nullptr;
    PumpIdle();
  }
}

}  // namespace
