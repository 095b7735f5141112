#include "engine/app_state_manager.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/doubles/ending_call_double.h"

namespace {

using FakeCall = doubles::EndingCallDouble;

// Records which signals fired, in order.
class AppStateManagerTest : public ::testing::Test {
 protected:
  AppStateManagerTest()
      : start_(manager_.ConnectOnTransferStart([this] { events_.push_back("start"); })),
        progress_(manager_.ConnectOnTransferProgress([this] { events_.push_back("progress"); })),
        finished_(manager_.ConnectOnTransferFinished([this] { events_.push_back("finished"); })) {}

  std::vector<std::string> TakeEvents() { return std::exchange(events_, {}); }

  mdl::AppStateManager manager_;
  std::vector<std::string> events_;
  mdl::IAppStateManager::StateSignal::Connection start_, progress_, finished_;
  FakeCall first_, second_;
};

TEST_F(AppStateManagerTest, OnlyOneTransferAtATime) {
  EXPECT_TRUE(manager_.SetTransferStarted(&first_));
  EXPECT_FALSE(manager_.SetTransferStarted(&second_));
  EXPECT_EQ(manager_.GetTransferChannel(), &first_);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"start"}));
}

TEST_F(AppStateManagerTest, TerminationOfTheTransferredCallEndsTheTransfer) {
  manager_.SetTransferStarted(&first_);
  second_.Terminate();  // another call ending changes nothing
  EXPECT_EQ(manager_.GetTransferChannel(), &first_);
  first_.Terminate();
  EXPECT_EQ(manager_.GetTransferChannel(), nullptr);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"start", "finished"}));

  EXPECT_TRUE(manager_.SetTransferStarted(&second_));
  EXPECT_EQ(manager_.GetTransferChannel(), &second_);
}

TEST_F(AppStateManagerTest, ProgressAndFinishSignalInEveryState) {
  manager_.SetTransferInProgress();
  manager_.SetTransferFinished();
  manager_.SetTransferStarted(&first_);
  manager_.SetTransferInProgress();
  EXPECT_EQ(manager_.GetTransferChannel(), &first_);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"progress", "finished", "start", "progress"}));
}

TEST_F(AppStateManagerTest, OldCallStaysWatchedUntilTheNextTransferStarts) {
  manager_.SetTransferStarted(&first_);
  manager_.SetTransferFinished();
  first_.Terminate();  // still connected: reports the end once more
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"start", "finished", "finished"}));

  manager_.SetTransferStarted(&second_);
  first_.Terminate();  // the new transfer replaced the old connection
  EXPECT_EQ(manager_.GetTransferChannel(), &second_);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"start"}));
}

}  // namespace
