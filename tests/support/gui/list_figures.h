#pragma once
// What the list benchmarks measure of a list on a screen, beside a drawn
// list of the same rows: the time to the first paint, the longest stall of
// the GUI loop, the frame time of scrolling page by page, the memory added
// and the windows made.

#include <glib.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/vlbox.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

#include "gui/pump.h"

namespace testsupport::gui::figures {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline long RssKb() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE) / 1024;
}

inline int CountWindows(const wxWindow& window) {
  int count = 1;
  for (const wxWindow* child : window.GetChildren()) count += CountWindows(*child);
  return count;
}

// The longest time the GUI loop did not run its 10 ms timeout.
class StallMeter {
 public:
  StallMeter() { source_ = g_timeout_add(10, &StallMeter::Tick, this); }
  ~StallMeter() { g_source_remove(source_); }
  void Reset() {
    last_ = Clock::now();
    longest_ = {};
  }
  double LongestMs() const { return Ms(std::max(longest_, Clock::now() - last_)); }

 private:
  static gboolean Tick(gpointer self) {
    auto* meter = static_cast<StallMeter*>(self);
    const auto now = Clock::now();
    meter->longest_ = std::max(meter->longest_, now - meter->last_);
    meter->last_ = now;
    return G_SOURCE_CONTINUE;
  }
  guint source_;
  Clock::time_point last_ = Clock::now();
  Clock::duration longest_{};
};

struct Figures {
  double fillMs = 0;
  double fillStallMs = 0;
  double frameMeanMs = 0;
  double frameMaxMs = 0;
  double scrollStallMs = 0;
  int frames = 0;
  long rssKb = 0;
  int windows = 0;
};

// Scrolls page by page to the end; `step` moves one page and answers
// whether it moved.
inline void MeasureScroll(wxWindow& list, StallMeter& stalls, const std::function<bool()>& step, Figures& f) {
  stalls.Reset();
  double total = 0;
  while (true) {
    const auto start = Clock::now();
    const bool moved = step();
    list.Update();
    testsupport::gui::PumpIdle();
    const double ms = Ms(Clock::now() - start);
    if (!moved) break;
    total += ms;
    f.frameMaxMs = std::max(f.frameMaxMs, ms);
    ++f.frames;
  }
  f.frameMeanMs = f.frames ? total / f.frames : 0;
  f.scrollStallMs = stalls.LongestMs();
}

// The baseline: a drawn list of `rows` rows (the benchmark's own
// wxVListBox, made in the frame given) filled, measured and scrolled to the
// end page by page.
inline Figures MeasureDrawnList(const std::function<wxVListBox*(wxWindow*)>& make, std::size_t rows,
                                StallMeter& stalls) {
  Figures drawn;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "drawn", wxDefaultPosition, wxSize(460, 700));
  frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  wxVListBox* list = make(frame);
  frame->GetSizer()->Add(list, 1, wxEXPAND);
  frame->Show();
  frame->Layout();
  testsupport::gui::PumpIdle();
  const long rss = RssKb();
  stalls.Reset();
  const auto start = Clock::now();
  list->SetItemCount(rows);
  list->Refresh();
  list->Update();
  testsupport::gui::PumpIdle();
  drawn.fillMs = Ms(Clock::now() - start);
  drawn.fillStallMs = stalls.LongestMs();
  drawn.rssKb = RssKb() - rss;
  drawn.windows = CountWindows(*list);
  MeasureScroll(*list, stalls, [list] { return list->ScrollPages(1); }, drawn);
  frame->Destroy();
  testsupport::gui::PumpIdle();
  return drawn;
}

inline void Print(const char* what, const Figures& f) {
  std::printf("%-12s fill %8.1f ms  fill stall %8.1f ms  frame %6.2f ms mean %7.2f ms max (%d pages)  "
              "scroll stall %7.1f ms  RSS +%6ld kB  windows %d\n",
              what, f.fillMs, f.fillStallMs, f.frameMeanMs, f.frameMaxMs, f.frames, f.scrollStallMs, f.rssKb,
              f.windows);
}

inline double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace testsupport::gui::figures
