/*
 * Runs small shell children against SpawnedProcess to check ReadLine for a line already in the
 * pipe, a silent child and a closed pipe.
 */
#include "support/spawned_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

// A line the child has already written is read however short the wait: a
// wait of a millisecond or none must not give up before looking.
class ReadLineWrittenTest : public ::testing::TestWithParam<milliseconds> {};

TEST_P(ReadLineWrittenTest, ReturnsALineAlreadyWritten) {
  testsupport::TempDir dir;
  const std::filesystem::path marker = std::filesystem::path(dir.Path().string()) / "written";
  // The marker's path is the shell's $0. It is created after the echo, so once it exists the line
  // is in the pipe. exec puts sleep in the shell's place, so the SIGTERM at the end reaches it
  // directly.
  testsupport::SpawnedProcess child(
      {"sh", "-c", "echo ready >&3; : > \"$0\"; exec sleep 30", marker.string()});
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(milliseconds(2));
  }
  ASSERT_TRUE(std::filesystem::exists(marker));

  EXPECT_EQ(child.ReadLine(GetParam()), "ready");
}

INSTANTIATE_TEST_SUITE_P(Waits, ReadLineWrittenTest, ::testing::Values(milliseconds(0), milliseconds(1)));

TEST(SpawnedProcessTest, ReadLineGivesUpOnASilentChild) {
  testsupport::SpawnedProcess child({"sleep", "30"});
  EXPECT_EQ(child.ReadLine(milliseconds(1)), std::nullopt);
}

TEST(SpawnedProcessTest, ReadLineEndsWhenTheChildCloses) {
  testsupport::SpawnedProcess child({"sh", "-c", "printf 'one\\ntwo' >&3"});
  EXPECT_EQ(child.ReadLine(milliseconds(5000)), "one");
  // "two" has no newline: the pipe's end gives nothing, not the partial line.
  EXPECT_EQ(child.ReadLine(milliseconds(5000)), std::nullopt);
}

}  // namespace
