// File > Exit during a call against the sandbox: once the user says Yes the
// call, the sign-out and the program end at once, whatever the server's
// notifiers do. Two ways the end of the "call" subscription went missing:
// the proxy closed the call-state notifier's connection (as it closes one
// idle for two minutes in a long call), and the notifier wrote its
// terminating NOTIFY into the closed connection, where it was lost; or the
// NOTIFY never comes at all. Either way the program's exit waited its 5 s
// for a sign-out held by that subscription's stop.
// What the case holds the stop to is what ends it, not how long it takes:
// on a busy machine the far end's answer to the BYE alone took 350 ms and a
// whole stop 1.6 s, with nothing held. The account must report its whole
// sign-out within the exit's own bound, and the wire shows which
// subscription's end was let go; the stop's time is kept as the case's
// property "stopMs".
#include <ostream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

// The time of day of the first log line that holds `text`, in milliseconds
// (the log's "HH:MM:SS.mmm" at the line's start); -1 when none does.
long ExitLoggedAtMs(const std::string& log, const std::string& text) {
  const std::size_t found = log.find(text);
  if (found == std::string::npos) return -1;
  const std::size_t start = log.rfind('\n', found) == std::string::npos ? 0 : log.rfind('\n', found) + 1;
  std::smatch time;
  const std::string line = log.substr(start, found - start);
  if (!std::regex_search(line, time, std::regex("^(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d)"))) return -1;
  return ((std::stol(time[1]) * 60 + std::stol(time[2])) * 60 + std::stol(time[3])) * 1000 + std::stol(time[4]);
}

std::size_t CountMatches(const std::string& text, const std::regex& what) {
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), what),
                                                std::sregex_iterator()));
}

struct NotifierLink {
  const char* what;
  const char* sandboxEnvironment;
  // The notifier's terminating NOTIFY reaches the program.
  bool ends;
};

void PrintTo(const NotifierLink& row, std::ostream* os) { *os << row.what; }

class ExitThroughTheSandbox : public testing::TestWithParam<NotifierLink> {};

TEST_P(ExitThroughTheSandbox, FileExitDuringACallEndsTheProgramAtOnceWhateverTheCallStateNotifierDoes) {
  const NotifierLink& row = GetParam();
  SandboxProgram r(true, row.sandboxEnvironment);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
  // The server reports the call on the program's device through the "call"
  // subscription, and the proxy closes that NOTIFY's connection behind it.
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Handle CTI Call Updated : "); }, 30s)) << r.session.Log();
  r.Screenshot(std::string("exit-e2e-call-to-echo-") + (row.ends ? "closed" : "lost"));

  // File > Exit, by the menu's mnemonics, and Yes to the question.
  ASSERT_TRUE(Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(Xdotool({"key", "x"}));
  X11Window question;
  ASSERT_TRUE(WaitFor([&] { return question.FindOf(r.program->Pid(), 0, "Exit") || r.program->ExitCode(); }))
      << "no question\n" << r.session.Log();
  SaveStillPicture(question.Area(), "exit-e2e-question");
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(question.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+y"}));
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();

  const std::string log = r.session.Log();
  EXPECT_EQ(log.find("Exit: the account did not report its stop in time"), std::string::npos) << log;
  const std::size_t stopping = log.find("Exit: stops the account and its calls");
  const std::size_t closing = log.find("Exit: closes every window");
  ASSERT_NE(stopping, std::string::npos) << log;
  ASSERT_NE(closing, std::string::npos) << log;
  ASSERT_LT(stopping, closing) << log;
  // The account's own report ends the stop: the whole sign-out, to its
  // un-REGISTER's answer, came before the windows closed.
  const std::string stop = log.substr(stopping, closing - stopping);
  EXPECT_NE(stop.find("UserAccountFSM::Unregistering::Unregistering::EvUnregistered"), std::string::npos) << stop;
  const long began = ExitLoggedAtMs(log, "Exit: stops the account and its calls");
  const long closed = ExitLoggedAtMs(log, "Exit: closes every window");
  // A day's worth added: an exit across midnight reads the same.
  if (began >= 0 && closed >= 0) RecordProperty("stopMs", static_cast<int>((closed - began + 86400000) % 86400000));

  // On the wire: the un-SUBSCRIBE to the call-state notifier, and its
  // terminating NOTIFY through the proxy after it. Without that NOTIFY the
  // program lets the dialog go, and sofia un-SUBSCRIBEs once more (the
  // notifier answers 481).
  const std::string proxy = r.sandbox.Logs();
  std::smatch unsubscribe;
  ASSERT_TRUE(std::regex_search(
      proxy, unsubscribe, std::regex("REQ SUBSCRIBE sip:cti@[^ ]+ from [^ ]+ proto=tls ci=([^ ]+) exp=0")))
      << proxy;
  EXPECT_EQ(CountMatches(proxy, std::regex("REQ SUBSCRIBE sip:cti@[^ ]+ from [^ ]+ proto=tls ci=[^ ]+ exp=0")),
            row.ends ? 1u : 2u)
      << proxy;
  const std::string after = unsubscribe.suffix();
  EXPECT_EQ(after.find(" proto=tcp ci=" + unsubscribe[1].str() + " ") != std::string::npos, row.ends)
      << "the notifier's terminating NOTIFY\n" << proxy;
}

INSTANTIATE_TEST_SUITE_P(
    Notifiers, ExitThroughTheSandbox,
    testing::Values(NotifierLink{"its connection closed", "VOZERUDIV_SANDBOX_NOTIFIER_LINK=closes", true},
                    NotifierLink{"its end lost", "VOZERUDIV_SANDBOX_NOTIFIER_LINK=loses-the-end", false}),
    [](const testing::TestParamInfo<NotifierLink>& info) {
      return std::string(info.param.ends ? "ConnectionClosed" : "EndLost");
    });

}  // namespace
