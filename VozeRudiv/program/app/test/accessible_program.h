#pragma once
// The program signed in against a sandbox of its own, read over the
// accessibility bus: the base of the suites that drive it by keyboard and
// read what a screen reader is told.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "accessibility_tree.h"
#include "sandbox_program.h"
#include "screen_reader_checks.h"

namespace callstest {

class AccessibleProgram : public ::testing::Test {
 public:
  // The sandbox started with `sandboxEnvironment` (its web pages, say).
  explicit AccessibleProgram(const std::string& sandboxEnvironment = std::string())
      : r(true, sandboxEnvironment, nullptr, false) {}
  // The desktop's text size (GDK_DPI_SCALE) the program starts with.
  virtual std::string TextScale() const { return "1"; }
  // The view the program starts in (empty: the standard one).
  virtual std::wstring StartView() const { return std::wstring(); }
  // What the profile holds at the start beside that.
  virtual SandboxProgram::Settings StoredSettings() const { return {}; }
  // The program's command line.
  virtual std::vector<std::string> Arguments() const { return {}; }
  void SetUp() override {
    using namespace std::chrono_literals;
    if (!StartView().empty()) r.session.Store({{L"/general/view", StartView()}});
    if (!StoredSettings().empty()) r.session.Store(StoredSettings());
    r.session.extraEnvironment.push_back(programtest::AccessibilityBus::ProgramEnvironment());
    r.session.extraEnvironment.push_back("GDK_DPI_SCALE=" + TextScale());
    r.program.emplace(r.session, Arguments());
    ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
    pid = r.program->Pid();
    ASSERT_TRUE(WaitFor([&] { return screenreadertest::HasNode(Tree("VozeRudiv"), {"list item", "Echo, Available"}); }, 30s))
        << screenreadertest::Listing(Tree("VozeRudiv"));
  }
  void TearDown() override {
    if (!r.program) return;
    kill(pid, SIGTERM);
    EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
  }

  std::vector<programtest::AccessibleNode> Tree(const std::string& window) {
    return programtest::ShownTreeOf(pid, window).value_or(std::vector<programtest::AccessibleNode>());
  }
  bool Key(const std::string& key) { return Xdotool({"key", "--delay", "60", key}); }

  SandboxProgram r;
  programtest::AccessibilityBus bus{(r.session.Scratch() / "at-spi.log").string()};
  pid_t pid = 0;
};

}  // namespace callstest
