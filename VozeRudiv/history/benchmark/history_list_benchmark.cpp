// 10 000 history entries in the Log list on a screen, beside a drawn list
// (wxVListBox) of the same rows in the same run: the fill from the
// manager's one update to the first paint, the longest stall of the GUI
// loop, the frame time of scrolling to the end page by page, the memory
// added and the windows made. Not a pass/fail test (the machine is
// shared): the figures and their ratios to the drawn list are printed.
// Run it on a display of its own:
//   tests/support/gui/run_gui_test.sh -- build/VozeRudiv/history/benchmark/history_list_benchmark
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/vlbox.h>

#include "gui/list_figures.h"
#include "gui/pump.h"
#include "history/comm_history_list_window.h"
#include "history/media_player.h"
#include "history_doubles.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"

namespace {

namespace ch = mdl::commhist;
using namespace testsupport::gui::figures;
constexpr int kEntries = 10000;

// The baseline: the same rows drawn, name above time, at the history row's
// collapsed height.
class DrawnList : public wxVListBox {
 public:
  DrawnList(wxWindow* parent, const ch::HistoryItems& items, int height)
      : wxVListBox(parent, wxID_ANY), items_(items), height_(height) {}
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
    const ch::HistoryItem& item = *items_[n];
    dc.DrawText(item.displayName, rect.x + 30, rect.y + 6);
    dc.DrawText(std::to_wstring(item.itemId), rect.x + 50, rect.y + 26);
  }
  wxCoord OnMeasureItem(size_t) const override { return height_; }

 private:
  const ch::HistoryItems& items_;
  int height_;
};

ch::HistoryItems Entries() {
  ch::HistoryItems items;
  const ch::ItemType kinds[] = {ch::INCOMING_CALL, ch::OUTGOING_CALL, ch::MISSED_CALL, ch::FAX, ch::RECORDING};
  for (int i = 1; i <= kEntries; ++i) {
    // One in ten a voicemail, which the Log leaves out: the rest are listed.
    const ch::ItemType kind = i % 10 == 0 ? ch::VOICEMAIL : kinds[i % 5];
    items.push_back(historytest::Entry(i, kind, L"Party " + std::to_wstring(i), std::to_wstring(1000 + i)));
  }
  return items;
}

TEST(HistoryListBenchmark, TenThousandEntriesBesideADrawnList) {
  testlook::TestLook look;
  const ch::HistoryItems items = Entries();
  testsupport::gui::PumpIdle();
  StallMeter stalls;

  ch::HistoryItems listed;
  for (const auto& item : items)
    if (item->itemType != ch::VOICEMAIL) listed.push_back(item);
  std::reverse(listed.begin(), listed.end());
  const Figures drawn = MeasureDrawnList([&listed](wxWindow* frame) { return new DrawnList(frame, listed, 62); },
                                         listed.size(), stalls);

  Figures virtualList;
  {
    testsupport::TempDir folder;
    historytest::HistoryDouble history;
    historytest::CacheDouble cache{folder.Path()};
    doubles::LocalCallManagerDouble calls;
    testsupport::ManualTimerSource timers;
    historytest::MediaControlDouble::Log log;
    auto player = boost::make_shared<gui::MediaPlayer>(std::make_unique<historytest::MediaControlDouble>(log), &cache,
                                                       &history, &calls, timers);
    gui::HistoryServices services;
    services.history = &history;
    services.cache = &cache;
    services.timers = &timers;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "history", wxDefaultPosition, wxSize(460, 700));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    auto* list = new gui::CommHistoryListWindow(frame, services, player);
    frame->GetSizer()->Add(list, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    list->OnActivated();
    testsupport::gui::PumpIdle();
    const long rss = RssKb();
    stalls.Reset();
    const auto start = Clock::now();
    history.Answer(items);
    list->Update();
    testsupport::gui::PumpIdle();
    virtualList.fillMs = Ms(Clock::now() - start);
    virtualList.fillStallMs = stalls.LongestMs();
    virtualList.rssKb = RssKb() - rss;
    virtualList.windows = CountWindows(*list);
    EXPECT_EQ(list->GetRowCount(), static_cast<std::size_t>(kEntries - kEntries / 10));
    MeasureScroll(*list, stalls, [list] {
      const std::int64_t before = list->GetScrollOffset();
      list->ScrollToOffset(before + list->GetClientSize().y);
      return list->GetScrollOffset() != before;
    }, virtualList);
    frame->Destroy();
    testsupport::gui::PumpIdle();
  }

  Print("drawn list", drawn);
  Print("history list", virtualList);
  std::printf("ratios (history / drawn): fill %.1f, fill stall %.1f, mean frame %.1f, max frame %.1f, "
              "scroll stall %.1f, RSS %.1f\n",
              Ratio(virtualList.fillMs, drawn.fillMs), Ratio(virtualList.fillStallMs, drawn.fillStallMs),
              Ratio(virtualList.frameMeanMs, drawn.frameMeanMs), Ratio(virtualList.frameMaxMs, drawn.frameMaxMs),
              Ratio(virtualList.scrollStallMs, drawn.scrollStallMs),
              Ratio(static_cast<double>(virtualList.rssKb), static_cast<double>(std::max(drawn.rssKb, 1L))));
}

}  // namespace
