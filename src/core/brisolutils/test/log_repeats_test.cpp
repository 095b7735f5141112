// Lines that repeat beyond a rate, as a message storm writes them: the
// first ones and a count are kept, warnings always.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "brisolutils/log.h"
#include "brisolutils/log_repeats.h"
#include "log_capture.h"

namespace {

using namespace std::chrono_literals;
using brisol::logging::RepeatFilter;

TEST(RepeatFilterTest, KeepsTheFirstOfEachShapeInAWindowAndCountsTheRest) {
  RepeatFilter filter(10s, 3);
  const auto start = std::chrono::steady_clock::time_point() + 1h;
  struct Row {
    const char* what;
    std::chrono::milliseconds at;
    std::wstring shape;
    bool written;
    std::size_t leftOut;
  };
  const std::wstring notify = RepeatFilter::ShapeOf(L"recv 1204 bytes from tcp/127.0.0.1:5061");
  const std::wstring other = RepeatFilter::ShapeOf(L"Subscription::onUpdateActive");
  const Row rows[] = {
      {"first", 0ms, notify, true, 0},
      {"second", 1ms, notify, true, 0},
      {"third", 2ms, notify, true, 0},
      {"past the rate", 3ms, notify, false, 0},
      {"past the rate again", 4ms, notify, false, 0},
      {"another shape has its own share", 5ms, other, true, 0},
      {"still in the window", 9999ms, notify, false, 0},
      {"the next window tells how many were left out", 10000ms, notify, true, 3},
      {"and starts over", 10001ms, notify, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::size_t leftOut = 99;
    EXPECT_EQ(filter.Admit(row.shape, start + row.at, leftOut), row.written);
    if (row.written) EXPECT_EQ(leftOut, row.leftOut);
  }
}

TEST(RepeatFilterTest, AShapeIsTheFirstLineWithoutItsDigits) {
  EXPECT_EQ(RepeatFilter::ShapeOf(L"recv 1204 bytes from tcp/127.0.0.1:5061\nNOTIFY sip:a SIP/2.0"),
            RepeatFilter::ShapeOf(L"recv 987 bytes from tcp/127.0.0.1:5061\nNOTIFY sip:b SIP/2.0"));
  EXPECT_NE(RepeatFilter::ShapeOf(L"recv 1204 bytes"), RepeatFilter::ShapeOf(L"send 1204 bytes"));
  EXPECT_EQ(RepeatFilter::ShapeOf(L"Subscription::onUpdateActive, resourceUri_=sip:ann@example.org"),
            RepeatFilter::ShapeOf(L"Subscription::onUpdateActive, resourceUri_=sip:bob@example.org"));
  EXPECT_EQ(RepeatFilter::ShapeOf(std::wstring(500, L'x')).size(), 120u);
}

// Through the logging statement: of a burst of one line written per
// message, the first twenty are written; another line, a line not written
// per message, and warnings are not held back by it.
TEST(RepeatFilterTest, AStormOfOneLineKeepsItsFirstLinesAndWarningsAll) {
  testsupport::LogCapture capture;
  for (int n = 0; n < 1000; ++n) {
    BLOG_INFO_PER_MESSAGE(brisol::log_channel::subscription) << L"NOTIFY " << n << L" received";
    BLOG_INFO(brisol::log_channel::subscription) << L"not per message " << n;
  }
  BLOG_TRACE_PER_MESSAGE(brisol::log_channel::subscription) << L"another line";
  for (int n = 0; n < 30; ++n) BLOG_WARNING(brisol::log_channel::subscription) << L"a warning " << n;
  const std::vector<std::string> lines = capture.Lines();
  const auto count = [&](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("received"), 20);
  EXPECT_EQ(count("NOTIFY 19 received"), 1);
  EXPECT_EQ(count("NOTIFY 20 received"), 0);
  EXPECT_EQ(count("another line"), 1);
  EXPECT_EQ(count("not per message"), 1000);
  EXPECT_EQ(count("a warning"), 30);
}

}  // namespace
