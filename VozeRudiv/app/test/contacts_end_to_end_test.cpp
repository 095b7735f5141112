// The Contacts tab in the program's own window against the sandbox: alice's
// list with bob's presence as the sandbox's presence party changes it and
// carol's as a phone that publishes none tells it (offline), a search typed
// into the dial field (Return on a name several contacts answer to calls
// nobody), and echo's busy lamp lit while alice calls it. The program is
// another process: what its rows show is read from its log and its
// screenshots.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>

#include "sandbox_program.h"

namespace {

using namespace callstest;

bool LoggedLike(Session& session, const std::string& pattern, std::size_t from = 0) {
  const std::string log = session.Log();
  return from <= log.size() && std::regex_search(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
                                                 std::regex(pattern));
}

TEST(ContactsThroughTheSandbox, TheListShowsPresenceSearchesAsTypedAndLightsTheBusyLamp) {
  SandboxProgram r(true, "VOZERUDIV_SANDBOX_PRESENCE_SECONDS=3");
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;

  // alice's list, bob's row following what the presence party publishes.
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 4 shown"); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of Bob[^:]*: [Bb]usy"); }, 30s))
      << session.Log();
  // carol's phone is not signed in: her presence tells only that (PIDF
  // basic closed, no activity), and her row says so.
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of Carol[^:]*: Offline"); }, 30s))
      << session.Log();
  r.Screenshot("contacts-e2e-list");
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of Bob[^:]*: [Aa]way"); }, 30s))
      << session.Log();
  r.Screenshot("contacts-e2e-bob-away");

  // Typed into the dial field: the server's directory answers with its
  // matches (the Carols and the Carléns) under "Contacts".
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "car"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: car"); }, 30s)) << session.Log();
  const std::size_t searched = session.Log().find("Searching: car");
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of [^:]*Carl", searched); }, 30s))
      << session.Log();
  r.Screenshot("contacts-e2e-search");
  // Return on a name several contacts answer to calls none of them, nor
  // the name as an address: the window asks for a choice and keeps the text.
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Dial: several contacts match car"); }, 30s)) << session.Log();
  EXPECT_FALSE(session.Logged("Handle Call Created")) << session.Log();
  r.Screenshot("contacts-e2e-ambiguous-name");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Xdotool({"key", "BackSpace"}));

  // A search of many matches: the directory's 50 "berg"s in one NOTIFY,
  // which the sandbox's kamailio once dropped for its size (the heading
  // then said no match); the list shows as many as it keeps (40).
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "berg"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: berg"); }, 30s)) << session.Log();
  const std::size_t many = session.Log().find("Searching: berg");
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 40 shown", many); }, 30s))
      << session.Log().substr(many) << r.sandbox.Logs();
  r.Screenshot("contacts-e2e-search-berg");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Xdotool({"key", "BackSpace"}));

  // A call to echo from the dial field: on the Contacts tab (first in the
  // strip) echo's busy lamp is lit while the call lasts.
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "echo"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: echo"); }, 30s)) << session.Log();
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(session.Log(), connected); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(r.ClickTab(1));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of [Ee]cho[^:]*: In a call"); }, 30s))
      << session.Log();
  r.Screenshot("contacts-e2e-echo-busy");
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); })) << session.Log();
  kill(r.program->Pid(), SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// How often `line` is in the sandbox list server's events so far.
std::size_t ListServerEvents(const SandboxProgram& r, const std::string& line) {
  const std::string events = sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "lists-events.log");
  std::size_t count = 0;
  for (std::size_t at = events.find(line); at != std::string::npos; at = events.find(line, at + 1)) ++count;
  return count;
}

// The list server's subscriptions to kamailio last 2 s here and are
// refreshed every second. echo's busy lamp, lit by a call to it, goes out
// when the call ends after two refreshes: each refresh was once a new
// subscription beside the old ones, whose documents the list server passed
// on with their own versions, and once the oldest expired the program
// dropped every later document as old and the lamp stayed lit.
TEST(ContactsThroughTheSandbox, TheBusyLampGoesOutAfterTheListServersRefreshes) {
  SandboxProgram r(true, "VOZERUDIV_SANDBOX_LIST_EXPIRES_S=2");
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 4 shown"); }, 30s))
      << session.Log() << r.sandbox.Logs();

  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "echo"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: echo"); }, 30s)) << session.Log();
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(session.Log(), connected); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(r.ClickTab(1));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of [Ee]cho[^:]*: In a call"); }, 30s))
      << session.Log();

  // Two refreshes answered: the lamp's first subscription has expired.
  const std::size_t answered = ListServerEvents(r, "backend dialog echo 200");
  ASSERT_TRUE(WaitFor([&] { return ListServerEvents(r, "backend dialog echo 200") >= answered + 2; }, 30s))
      << sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "lists-events.log");
  r.Screenshot("contacts-e2e-echo-busy-refreshed");
  const std::size_t hungUp = session.Log().size();
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); })) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of [Ee]cho[^:]*: (?!In a call)", hungUp); },
                      30s))
      << session.Log().substr(hungUp) << sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "lists-events.log");
  r.Screenshot("contacts-e2e-echo-free");
  kill(r.program->Pid(), SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// The newest screen spot the program logged for `what` (a pattern with one
// group, the value; then the spot), as value and spot.
std::optional<std::tuple<std::string, int, int>> NewestSpotAndText(Session& session, const std::string& what) {
  const std::string log = session.Log();
  const std::regex spot(what + " at (-?[0-9]+),(-?[0-9]+)");
  std::optional<std::tuple<std::string, int, int>> last;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), spot); it != std::sregex_iterator(); ++it) {
    last = std::make_tuple((*it)[1].str(), std::stoi((*it)[2]), std::stoi((*it)[3]));
  }
  return last;
}

// Bob's card opened from his row: the menu of one of his numbers (the one
// laid out last) copies it, and the number pasted into the dial field is
// what the program searches for.
TEST(ContactsThroughTheSandbox, ACardsNumberIsCopiedFromItsMenuAndPastedIntoTheDialField) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;
  std::optional<std::tuple<std::string, int, int>> row;
  ASSERT_TRUE(WaitFor([&] { return (row = NewestSpotAndText(session, "Contact row \"(Bob[^\"]*)\"")).has_value(); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(std::get<1>(*row)), std::to_string(std::get<2>(*row)), "click", "1"}));
  std::optional<std::tuple<std::string, int, int>> number;
  ASSERT_TRUE(WaitFor([&] { return (number = NewestSpotAndText(session, "Contact card menu \"(\\+[0-9 ]+)\"")).has_value(); },
                      30s))
      << session.Log();
  // The card laid out: its newest spots.
  ASSERT_TRUE(WaitForStillPicture(window.Area()));
  number = NewestSpotAndText(session, "Contact card menu \"(\\+[0-9 ]+)\"");
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(std::get<1>(*number)), std::to_string(std::get<2>(*number)),
                       "click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Auxiliary Button", before); })) << session.Log();
  // The menu is a window of its own over the main one: the screen around it.
  XWindowAttributes area = window.Area();
  area.width += 240;
  SaveStillPicture(area, "contacts-e2e-card-menu");
  // The number (disabled), Dial, Search, Copy to clipboard.
  ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Card menu 6001 on \\" + std::get<0>(*number), before); }))
      << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+v"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: " + std::get<0>(*number)); }, 30s)) << session.Log();
  kill(r.program->Pid(), SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
