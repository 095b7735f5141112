// alice's future presences in the program's own window against the
// sandbox: the own presence menu opens the dialog; a presence typed in one
// of the server's time zones is saved, opened and saved again unmoved, and
// deleted, alice's weekly stand-by is activated, and each time the
// sandbox's server is asked what it holds. The
// program is another process: the dialog logs where its buttons, fields
// and rows are ("Future presences <what> at x,y", screen coordinates), and
// the test clicks and types there.
#include <csignal>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

class FuturePresenceThroughTheSandbox : public testing::Test {
 protected:
  // The newest screen spot the program logged for `what` (no pattern
  // characters in it).
  std::optional<std::pair<int, int>> NewestSpot(const std::string& what) const {
    return callstest::NewestSpot(r.session.Log(), what);
  }
  void ClickSpot(const std::string& what) {
    std::optional<std::pair<int, int>> spot;
    ASSERT_TRUE(WaitFor([&] { return (spot = NewestSpot(what)).has_value(); })) << r.session.Log();
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(spot->first), std::to_string(spot->second), "click", "1"}));
  }
  void ClickDialog(const std::string& what) { ClickSpot("Future presences " + what); }
  // The topmost of the rows named `name` as the dialog last laid them out
  // (each layout logs its rows top to bottom): the stand-by's running
  // occurrence, however many more the month still holds.
  void ClickTopmostRow(const std::string& name) {
    const std::regex spot("Future presences row \"" + name + "\" at (-?[0-9]+),(-?[0-9]+)");
    std::vector<std::pair<int, int>> spots;
    ASSERT_TRUE(WaitFor([&] {
      const std::string log = r.session.Log();
      spots.clear();
      for (auto it = std::sregex_iterator(log.begin(), log.end(), spot); it != std::sregex_iterator(); ++it) {
        spots.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
      }
      return !spots.empty();
    })) << r.session.Log();
    std::size_t top = spots.size() - 1;
    while (top > 0 && spots[top - 1].second < spots[top].second) --top;
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(spots[top].first), std::to_string(spots[top].second), "click",
                         "1"}));
  }
  // Into a time field: its hour, then its minute.
  void TypeTime(const std::string& field, const std::string& hour, const std::string& minute) {
    ClickDialog("field \"" + field + "\"");
    for (const char* key : {"Left", "Left"}) ASSERT_TRUE(Xdotool({"key", key}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "40", hour}));
    ASSERT_TRUE(Xdotool({"key", "Right"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "40", minute}));
  }
  // An entry of a choice, `downs` places below the one it shows.
  void Choose(const std::string& choice, int downs) {
    ClickDialog("choice \"" + choice + "\"");
    for (int i = 0; i < downs; ++i) ASSERT_TRUE(Xdotool({"key", "Down"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
  }
  // alice's presences as the sandbox's server holds them.
  std::string Held() const {
    const std::string command = "curl -s --max-time 20 --cacert '" + r.env.at("VOZERUDIV_SANDBOX_TRUST") + "' '" +
                                r.env.at("VOZERUDIV_SANDBOX_SERVER") +
                                "/api/schedule/127.0.0.1/alice@127.0.0.1/presence?t=" +
                                r.sandbox.Secret("alice", "ticket") + "'";
    return OutputOf(command);
  }
  // The stored presence that names `name`, or empty.
  std::string HeldNamed(const std::string& name) const {
    // Searched by hand: a pattern over the whole document recurses per
    // character in the standard library and overflows the stack.
    const std::string held = Held();
    const std::size_t at = held.find("<name>" + name + "</name>");
    if (at == std::string::npos) return std::string();
    const std::size_t begin = held.rfind("<presence ", at);
    const std::size_t end = held.find("</presence>", at);
    if (begin == std::string::npos || end == std::string::npos) return std::string();
    return held.substr(begin, end + 11 - begin);
  }
  void Screenshot(X11Window& dialog, const std::string& name) {
    // Away from the buttons, so that no tool tip shows as another window.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(dialog.Id()), "5", "5"}));
    ASSERT_TRUE(WaitForStillPicture(dialog.Area()));
    SaveStillPicture(dialog.Area(), name);
  }

  // A new user's profile: the menu entry is there because the sandbox's
  // configuration offers the schedule, not because an earlier document
  // left the choice in the profile.
  SandboxProgram r{SandboxProgram::Settings{}, std::string(), nullptr, false};
  // The computer's clock is at UTC+14 (a zone without summer time that the
  // server does not offer): the dialog's dates are its, and its today in
  // Tokyo ends after now whatever the hour. At UTC, a day in Tokyo was
  // over from 15:00 UTC, and the saved presence was not listed.
  void SetUp() override {
    r.session.extraEnvironment.push_back("TZ=Pacific/Kiritimati");
    r.program.emplace(r.session, std::vector<std::string>{});
  }
};

// UTC "YYYY-MM-DDTHH:MM:00Z" of the computer's date (UTC+14) at that time,
// `days` added.
std::string UtcOfToday(int days, int hour, int minute) {
  const std::time_t now = std::time(nullptr) + 14 * 3600 + days * 86400;
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00Z", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, hour, minute);
  return text;
}

TEST_F(FuturePresenceThroughTheSandbox, APresenceInAZoneIsSavedEditedUnmovedAndDeletedAtTheServer) {
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  // The own presence menu ends with "Future presence...": Up from none
  // chosen is the last entry. The activity link reads "Set your presence"
  // until the configuration's activity is known; the notice is built anew
  // then, and a menu opened on the first link goes with it.
  const std::string activity = "Live aid action \"Available\"";
  ASSERT_TRUE(WaitFor([&] { return NewestSpot(activity).has_value(); }, 30s)) << session.Log();
  const std::size_t shown = r.window.ShownOf(r.program->Pid()).size();
  ClickSpot(activity);
  // The keys go to the menu once it is there, not to the window before.
  ASSERT_TRUE(WaitFor([&] { return r.window.ShownOf(r.program->Pid()).size() > shown; })) << session.Log();
  // Away, so that the pointer chooses no entry of the menu.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(r.window.Id()), "5", "5"}));
  ASSERT_TRUE(Xdotool({"key", "Up"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  X11Window dialog;
  ASSERT_TRUE(WaitFor([&] { return dialog.FindOf(r.program->Pid(), r.window.Id(), "Future presences"); }))
      << session.Log();
  // The month as the server has it: alice's weekly stand-by among its rows.
  ASSERT_TRUE(WaitFor([&] { return NewestSpot("Future presences row \"Stand-by\"").has_value(); }, 30s))
      << session.Log();

  // A new one: away all of today in Tokyo (the list's second zone after
  // the computer's own, which the server does not offer).
  // The computer's today when the form opens, and again once saved: the
  // day may turn between them (the date matrix starts runs just before a
  // midnight), and the form takes the one of its opening.
  const std::pair<std::string, std::string> openedToday{UtcOfToday(-1, 15, 0), UtcOfToday(0, 14, 59)};
  ClickDialog("button \"Add\"");
  ClickDialog("field \"Name\"");
  ASSERT_TRUE(Xdotool({"type", "--delay", "30", "--", "Tokyo trip"}));
  Choose("Activity", 3);  // Don't change, Available, Busy, Away
  TypeTime("From", "00", "00");
  TypeTime("To", "23", "59");
  Choose("Timezone", 2);
  Screenshot(dialog, "future-presence-e2e-new");
  ClickDialog("button \"Save\"");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Future presence saved: "); }, 30s)) << session.Log();
  EXPECT_TRUE(session.Logged("Future presence saved: 201")) << session.Log();
  std::string held = HeldNamed("Tokyo trip");
  ASSERT_FALSE(held.empty()) << Held();
  const bool turned = held.find("<dt-start>" + openedToday.first + "</dt-start>") == std::string::npos;
  const std::string start = turned ? UtcOfToday(-1, 15, 0) : openedToday.first;
  const std::string end = turned ? UtcOfToday(0, 14, 59) : openedToday.second;
  EXPECT_NE(held.find("<activity>away</activity>"), std::string::npos) << held;
  EXPECT_NE(held.find("<tzid>Asia/Tokyo</tzid>"), std::string::npos) << held;
  EXPECT_NE(held.find("<dt-start>" + start + "</dt-start>"), std::string::npos) << held;
  EXPECT_NE(held.find("<dt-end>" + end + "</dt-end>"), std::string::npos) << held;

  // Opened, it reads as typed (Tokyo's wall clock); renamed and saved, its
  // times stay where they were.
  ClickDialog("row \"Tokyo trip\"");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Future presence shown: Tokyo trip, "); })) << session.Log();
  EXPECT_TRUE(session.Logged("Future presence shown: Tokyo trip, 00:00:00 to 23:59:00, Japan, Tokyo")) << session.Log();
  ClickDialog("field \"Name\"");
  ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "30", "--", "Osaka trip"}));
  Screenshot(dialog, "future-presence-e2e-opened");
  const std::size_t saves = Count(session.Log(), "Future presence saved: ");
  ClickDialog("button \"Save\"");
  ASSERT_TRUE(WaitFor([&] { return Count(session.Log(), "Future presence saved: ") > saves; }, 30s))
      << session.Log();
  EXPECT_EQ(Count(session.Log(), "Future presence saved: 200"), 1u) << session.Log();
  EXPECT_TRUE(HeldNamed("Tokyo trip").empty()) << Held();
  held = HeldNamed("Osaka trip");
  ASSERT_FALSE(held.empty()) << Held();
  EXPECT_NE(held.find("<tzid>Asia/Tokyo</tzid>"), std::string::npos) << held;
  EXPECT_NE(held.find("<dt-start>" + start + "</dt-start>"), std::string::npos) << "unmoved: " << held;
  EXPECT_NE(held.find("<dt-end>" + end + "</dt-end>"), std::string::npos) << "unmoved: " << held;

  // Deleted once alice has said yes: gone at the server.
  ClickDialog("row \"Osaka trip\"");
  ClickDialog("button \"Delete\"");
  X11Window question;
  ASSERT_TRUE(WaitFor([&] { return question.FindOf(r.program->Pid(), dialog.Id(), "Delete"); })) << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(question.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+y"}));
  ASSERT_TRUE(WaitFor([&] { return HeldNamed("Osaka trip").empty(); }, 30s)) << Held();
  EXPECT_NE(Held().find("<name>Stand-by</name>"), std::string::npos) << "the others stay: " << Held();
  Screenshot(dialog, "future-presence-e2e-deleted");

  // The weekly stand-by the server keeps but does not apply: activated, the
  // server holds it as one it applies, on the weekday it had (the sandbox
  // starts it on the weekday of its own start).
  const std::string standby = HeldNamed("Stand-by");
  const std::size_t byday = standby.find("<byday>");
  ASSERT_NE(byday, std::string::npos) << standby;
  const std::string weekday = standby.substr(byday, standby.find("</byday>", byday) + 8 - byday);
  ClickTopmostRow("Stand-by");
  ClickDialog("button \"Activate\"");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Future presence activated: "); }, 30s)) << session.Log();
  EXPECT_TRUE(session.Logged("Future presence activated: 200")) << session.Log();
  held = HeldNamed("Stand-by");
  EXPECT_NE(held.find("<priority>1</priority>"), std::string::npos) << held;
  EXPECT_NE(held.find(weekday), std::string::npos) << "still weekly, " << weekday << ": " << held;
  Screenshot(dialog, "future-presence-e2e-activated");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
