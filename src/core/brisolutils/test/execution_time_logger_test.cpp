// The lines a measured scope leaves in the log.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/execution_time_logger.h"
#include "log_capture.h"

namespace {

using brisol::logging::ExecutionTimeLogger;
using std::chrono::steady_clock;

brisol::LogChannel s_channel(L"timingtest");

std::vector<std::string> TimingLines(const testsupport::LogCapture& capture) {
  std::vector<std::string> found;
  for (const std::string& line : capture.Lines()) {
    for (const char* mark : {"---> ", "<--- ", "Unknown error in "}) {
      const auto at = line.find(mark);
      if (at != std::string::npos) {
        // The message, without the call site that follows it.
        found.push_back(line.substr(at, line.find('|', at) - at));
        break;
      }
    }
  }
  return found;
}

TEST(ExecutionTimeLogger, NamesTheFunctionShortly) {
  const std::vector<std::tuple<const char*, const char*, std::string>> cases = {
      {"void __thiscall MuteStateResetter::OnCallTerminated(void)", nullptr, "MuteStateResetter::OnCallTerminated"},
      {"static Foo* Bar::Make(int, char)", nullptr, "Bar::Make"},
      {"Foo *Bar::Make()", nullptr, "Bar::Make"},
      {"const Foo &Bar::Get() const", "lock", "Bar::Get:lock"},
      {"main", nullptr, "main"},
      {"", nullptr, ""},
  };
  for (const auto& [function, label, name] : cases) {
    ExecutionTimeLogger timing(function, __FILE__, __LINE__, brisol::logging::trace, s_channel, label);
    EXPECT_EQ(timing.GetFunctionName(), name) << function;
  }
}

TEST(ExecutionTimeLogger, EntryExitAndElapsedMilliseconds) {
  struct Case {
    std::chrono::microseconds scope;
    std::string exitLine;
  };
  const std::vector<Case> cases = {
      {std::chrono::microseconds(15000), "<--- A::f took 15ms to complete"},
      {std::chrono::microseconds(999), "<--- A::f took 0ms to complete"},
      {std::chrono::microseconds(15999), "<--- A::f took 15ms to complete"},
  };
  for (const Case& c : cases) {
    testsupport::LogCapture capture;
    steady_clock::time_point now{};
    {
      ExecutionTimeLogger timing("void A::f()", __FILE__, __LINE__, brisol::logging::trace, s_channel, nullptr,
                                 [&] { return now; });
      now += c.scope;
    }
    EXPECT_EQ(TimingLines(capture), (std::vector<std::string>{"---> A::f ", c.exitLine}));
  }
}

TEST(ExecutionTimeLogger, AnExceptionLeavingTheScopeIsNamedAfterTheExitLine) {
  testsupport::LogCapture capture;
  try {
    ExecutionTimeLogger timing("void A::f()", __FILE__, __LINE__, brisol::logging::trace, s_channel);
    throw std::runtime_error("broken");
  } catch (const std::runtime_error&) {
  }
  const auto lines = TimingLines(capture);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "---> A::f ");
  EXPECT_EQ(lines[1].substr(0, 15), "<--- A::f took ");
  EXPECT_EQ(lines[2], "Unknown error in A::f");

  // A scope measured while another exception unwinds is not its error.
  testsupport::LogCapture again;
  struct Unwinding {
    ~Unwinding() { ExecutionTimeLogger timing("void B::g()", __FILE__, __LINE__, brisol::logging::trace, s_channel); }
  };
  try {
    Unwinding guard;
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  for (const std::string& line : TimingLines(again)) EXPECT_EQ(line.find("Unknown error"), std::string::npos) << line;
}

}  // namespace
