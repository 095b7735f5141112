#include "engine/account/user_account_event_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <boost/make_shared.hpp>

#include "../../../brisolutils/test/log_capture.h"

namespace {

// A listener that throws, of either kind, does not keep the event from
// those connected after it.
TEST(UserAccountEventSignalTest, EveryListenerHearsTheEventWhenOneThrows) {
  mdl::UserAccountEventSignal signal;
  std::vector<int> heard;
  auto first = signal.Connect([&](const mdl::UserAccountEventPtr& e) { heard.push_back(e->kind); });
  auto throwsStd = signal.Connect([](const mdl::UserAccountEventPtr&) { throw std::runtime_error("gui slot failed"); });
  auto throwsOther = signal.Connect([](const mdl::UserAccountEventPtr&) { throw 7; });
  auto last = signal.Connect([&](const mdl::UserAccountEventPtr& e) { heard.push_back(e->kind + 100); });

  testsupport::LogCapture capture;
  signal(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedIn));
  EXPECT_EQ(heard, (std::vector<int>{2, 102}));
  const auto lines = capture.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("A CATCH_ALL exception occurred: ") != std::string::npos; }),
            2);

  // Dropping a connection still disconnects its listener.
  last.reset();
  heard.clear();
  signal(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedOut));
  EXPECT_EQ(heard, std::vector<int>{4});
}

}  // namespace
