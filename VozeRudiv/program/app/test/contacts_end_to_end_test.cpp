// The Contacts tab in the program's own window against the sandbox: alice's
// list with bob's presence as the sandbox's presence party changes it and
// carol's as a phone that publishes none tells it (offline), a search typed
// into the dial field (Return on a name several contacts answer to calls
// nobody), echo's busy lamp lit while alice calls it, and a personal
// contact added from the Tools menu. The program is
// another process: what its rows show is read from its log and its
// screenshots.
#include <csignal>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

// One sandbox for the cases of one setting, which follow each other here:
// each case reads only its own program's log and what it changes on the
// server it puts back (the personal contact it adds it deletes, the list
// server's fault it clears); a case that fails ends the suite's sandbox.
[[maybe_unused]] const bool kContactsShareASandbox = sandboxtest::SuiteShared::Share("ContactsThroughTheSandbox");

bool LoggedLike(Session& session, const std::string& pattern, std::size_t from = 0) {
  const std::string log = session.Log();
  return from <= log.size() && std::regex_search(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
                                                 std::regex(pattern));
}

// A call to echo typed into the dial field (which has the focus), and its
// busy lamp lit on the Contacts tab (first in the strip) while it lasts.
void CallEchoAndSeeItsLampLit(SandboxProgram& r) {
  Session& session = r.session;
  ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
  ASSERT_TRUE(r.ClickTab(1));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of [Ee]cho[^:]*: In a call"); }, 30s))
      << session.Log();
}

TEST(ContactsThroughTheSandbox, TheListShowsPresenceSearchesAsTypedAndLightsTheBusyLamp) {
  SandboxProgram r(true, "VOZERUDIV_SANDBOX_PRESENCE_SECONDS=3");
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;

  // alice's list (its four people and her personal favourite, Dagny
  // Engdahl), bob's row following what the presence party publishes.
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 5 shown"); }, 30s))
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

  ASSERT_NO_FATAL_FAILURE(CallEchoAndSeeItsLampLit(r));
  r.Screenshot("contacts-e2e-echo-busy");
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); })) << session.Log();

  // Typed over the Calls tab, a name is looked for where its matches show:
  // the Contacts tab comes forward, the typing stays in the dial field
  // (before, the matches were listed on a tab nobody saw).
  const std::size_t hungUp = session.Log().size();
  ASSERT_TRUE(r.ClickTab(2));
  // This click's (the call brought the tab forward too, and its end took it
  // back).
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "New selected tab: 2", hungUp); })) << session.Log();
  const std::size_t overCalls = session.Log().size();
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "bob"}));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Searching: bob", overCalls); }, 30s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "New selected tab: 1", overCalls); }))
      << session.Log().substr(overCalls);
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "x"}));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Searching: bobx", overCalls); }, 30s))
      << "the field kept the keyboard\n" << session.Log().substr(overCalls);
  r.Screenshot("contacts-e2e-typed-over-the-calls-tab");
  r.program->Signal(SIGTERM);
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
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 5 shown"); }, 30s))
      << session.Log() << r.sandbox.Logs();

  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_NO_FATAL_FAILURE(CallEchoAndSeeItsLampLit(r));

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
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// bob's account names no contact list: the server's answer to his list's
// SUBSCRIBE is a NOTIFY without a body. That is an empty list: "No
// favourites" at once, and a search typed then is answered as no match,
// without the search being started again or given up. Before, the empty
// answer was refused, the heading's indicator turned for a minute (the
// search restarted after 10 s), and the list ended with nothing in it.
TEST(ContactsThroughTheSandbox, AUserWithoutAListSeesNoFavouritesAtOnceAndSearchesAnswered) {
  SandboxProgram r(true, std::string(), nullptr, true, "bob");
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Heading Favourites: No favourites"); }, 30s)) << session.Log();
  EXPECT_TRUE(LoggedLike(session, "Handle Remote Contacts changed: 0 shown")) << session.Log();
  r.Screenshot("contacts-e2e-no-list");

  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", "car"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: car"); }, 30s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Heading Contacts: Sorry, no match found for your search 'car'"); },
                      30s))
      << session.Log();
  r.Screenshot("contacts-e2e-no-list-search");
  for (const char* unanswered : {"No answer to the search", "Displaying 'Searching' for more than 1 minute",
                                 "Remote search failed"}) {
    EXPECT_FALSE(session.Logged(unanswered)) << unanswered << "\n" << session.Log();
  }
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// Tools > Add contact... at the sandbox, whose server keeps alice's personal
// contacts: the editor opens with the server's phone labels, a contact typed
// with a number is saved, the window closes, the server holds it as typed
// (the number in its dial characters, a favourite shown in the default
// list), and it is a row of her contact list, from which it is edited and
// deleted.
TEST(ContactsThroughTheSandbox, ToolsAddContactSavesAPersonalContactThatTheListShows) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;
  // The configuration's personal contact service, mirrored.
  ASSERT_TRUE(WaitFor([&] { return session.Stored(L"/configuration/personalcontactapi") == L"1"; }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 5 shown"); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+t"}));
  // Into the open menu: no focusing of the window, which would close it.
  ASSERT_TRUE(Xdotool({"key", "a"}));
  X11Window editor;
  ASSERT_TRUE(WaitFor([&] { return editor.FindOf(r.program->Pid(), window.Id(), "Add contact"); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Phone labels fetched: 200, 3"); }, 30s)) << session.Log();
  // Keys go to the editor (no window manager gives it the focus).
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(editor.Id())}));
  const auto typeInto = [&](const std::string& what, const std::string& text) {
    ASSERT_TRUE(ClickNewestSpot(session, editor, "Personal contact " + what));
    ASSERT_TRUE(Xdotool({"type", "--delay", "30", "--", text}));
  };
  typeInto("field \"First name\"", "Dagrun");
  typeInto("field \"Last name\"", "Lindqvist");
  typeInto("field \"Organization\"", "Lindqvist Paint");
  typeInto("field \"Email\"", "dagrun@lindqvist.example");
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(ClickNewestSpot(session, editor, "Personal contact button \"Add a number\""));
  ASSERT_TRUE(WaitFor([&] { return NewestSpot(session.Log().substr(before), "Personal contact number 1").has_value(); }))
      << session.Log();
  typeInto("number 1", "+46 (70) 555-03 03");
  ASSERT_TRUE(WaitForStillPicture(editor.Area()));
  SaveStillPicture(editor.Area(), "contacts-e2e-add-contact");
  // The pointer back over the main window: the editor closes once saved.
  ASSERT_TRUE(ClickNewestSpot(session, window, "Personal contact button \"Ok\""));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Personal contact created: "); }, 30s)) << session.Log();
  EXPECT_TRUE(session.Logged("Handle Personal contact created: 201")) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return !editor.FindOf(r.program->Pid(), window.Id(), "Add contact"); })) << session.Log();

  // alice's two personal contacts of the sandbox are c1 and c2: hers is c3.
  const auto stored = [&] {
    return OutputOf("curl -s --max-time 20 --cacert '" + r.env.at("VOZERUDIV_SANDBOX_TRUST") + "' '" +
                    r.env.at("VOZERUDIV_SANDBOX_SERVER") + "/api/personal_contacts/user/127.0.0.1/alice/c3?t=" +
                    r.sandbox.Secret("alice", "ticket") + "'");
  };
  const std::string held = stored();
  for (const char* expected :
       {"<firstname>Dagrun</firstname>", "<lastname>Lindqvist</lastname>", "<company>Lindqvist Paint</company>",
        "<email>dagrun@lindqvist.example</email>", "<phoneNumber>+46705550303</phoneNumber>",
        "<showInDefaultContactList>true</showInDefaultContactList>"}) {
    EXPECT_NE(held.find(expected), std::string::npos) << expected << " in " << held;
  }
  // The list server lists it (a personal contact, offline: no phone of its
  // own publishes a presence).
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 6 shown"); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Update Presence of Dagrun Lindqvist: Offline"); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitForStillPicture(window.Area()));
  r.Screenshot("contacts-e2e-personal-contact-listed");

  // Edited from its row: the card's edit line opens the editor with what
  // the server holds, and a new organisation is stored.
  ASSERT_TRUE(ClickNewestSpot(session, window, "Contact row \"Dagrun Lindqvist\""));
  ASSERT_TRUE(ClickNewestSpot(session, window, "Contact edit line \"Dagrun Lindqvist\" button \"Edit\""));
  X11Window edit;
  ASSERT_TRUE(WaitFor([&] { return edit.FindOf(r.program->Pid(), window.Id(), "Edit contact"); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Personal contact read: 200"); }, 30s)) << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(edit.Id())}));
  ASSERT_TRUE(ClickNewestSpot(session, edit, "Personal contact field \"Organization\""));
  ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "30", "--", "Lindqvist Colour"}));
  ASSERT_TRUE(WaitForStillPicture(edit.Area()));
  SaveStillPicture(edit.Area(), "contacts-e2e-edit-contact");
  ASSERT_TRUE(ClickNewestSpot(session, window, "Personal contact button \"Ok\""));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Personal contact updated: "); }, 30s)) << session.Log();
  EXPECT_TRUE(session.Logged("Handle Personal contact updated: 200")) << session.Log();
  const std::string edited = stored();
  EXPECT_NE(edited.find("<company>Lindqvist Colour</company>"), std::string::npos) << edited;
  EXPECT_NE(edited.find("<phoneNumber>+46705550303</phoneNumber>"), std::string::npos) << "kept: " << edited;

  // Deleted from its row once alice has said yes: gone at the server and
  // from her list.
  const std::size_t listed = session.Log().size();
  ASSERT_TRUE(ClickNewestSpot(session, window, "Contact edit line \"Dagrun Lindqvist\" button \"Delete\""));
  X11Window question;
  ASSERT_TRUE(WaitFor([&] { return question.FindOf(r.program->Pid(), window.Id(), "Delete Contact?"); }))
      << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(question.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+y"}));
  ASSERT_TRUE(WaitFor([&] { return stored().find("no such contact") != std::string::npos; }, 30s)) << stored();
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 5 shown", listed); }, 30s))
      << session.Log().substr(listed);
  r.program->Signal(SIGTERM);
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

// Bob's row clicked open; once his card is laid out, the newest spot of the
// value menu whose text `menu` captures. The row is clicked once the list
// holds everyone (rows added or a heading's notice gone move the others)
// where the program last said the screen shows it.
void OpenBobsCard(SandboxProgram& r, const std::string& menu, std::tuple<std::string, int, int>& spot) {
  Session& session = r.session;
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 5 shown"); }, 30s))
      << session.Log() << r.sandbox.Logs();
  std::optional<std::tuple<std::string, int, int>> row;
  ASSERT_TRUE(WaitFor([&] { return (row = NewestSpotAndText(session, "Contact row \"(Bob[^\"]*)\"")).has_value(); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(std::get<1>(*row)), std::to_string(std::get<2>(*row)), "click", "1"}));
  std::optional<std::tuple<std::string, int, int>> found;
  ASSERT_TRUE(WaitFor([&] { return (found = NewestSpotAndText(session, menu)).has_value(); }, 30s)) << session.Log();
  // The card laid out: its newest spots.
  ASSERT_TRUE(WaitForStillPicture(r.window.Area()));
  found = NewestSpotAndText(session, menu);
  ASSERT_TRUE(found.has_value()) << session.Log();
  spot = *found;
}

// Bob's card opened from his row: the menu of one of his numbers (the one
// laid out last) copies it, and the number pasted into the dial field is
// what the program searches for.
TEST(ContactsThroughTheSandbox, ACardsNumberIsCopiedFromItsMenuAndPastedIntoTheDialField) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;
  std::tuple<std::string, int, int> number;
  ASSERT_NO_FATAL_FAILURE(OpenBobsCard(r, "Contact card menu \"(\\+[0-9 ]+)\"", number));
  r.Screenshot("contacts-e2e-card");
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(std::get<1>(number)), std::to_string(std::get<2>(number)),
                       "click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Auxiliary Button", before); })) << session.Log();
  // The menu is a window of its own over the main one: the screen around it.
  XWindowAttributes area = window.Area();
  area.width += 240;
  SaveStillPicture(area, "contacts-e2e-card-menu");
  // The number (disabled), Dial, Search, Copy to clipboard.
  ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Card menu 6001 on \\" + std::get<0>(number), before); }))
      << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+v"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: " + std::get<0>(number)); }, 30s)) << session.Log();
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// Bob's card stays open while the list server lists the same people again:
// it ends the list and refuses its refresh (481), the program asks for the
// list again 30 s later, and the new list names everyone anew. Before, the
// list went empty at that restart and the people came back as new rows: the
// card the user was reading closed.
TEST(ContactsThroughTheSandbox, AnOpenCardStaysWhileTheServerListsThePeopleAgain) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  const std::string menu = "Contact card menu \"(\\+[0-9 ]+)\"";
  std::tuple<std::string, int, int> number;
  ASSERT_NO_FATAL_FAILURE(OpenBobsCard(r, menu, number));
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 5 shown"); }, 30s))
      << session.Log();
  const std::size_t from = session.Log().size();
  const sandboxtest::Outcome trouble = r.sandbox.Script("list-fault 481");
  ASSERT_EQ(trouble.status, 0) << trouble.output;
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "The contact list ended", from); }, 60s))
      << session.Log().substr(from) << r.sandbox.Logs();
  const sandboxtest::Outcome cleared = r.sandbox.Script("list-fault none");
  ASSERT_EQ(cleared.status, 0) << cleared.output;
  std::size_t restart = std::string::npos;
  ASSERT_TRUE(WaitFor([&] { return (restart = session.Log().find("Restart current service", from)) != std::string::npos; },
                      60s))
      << session.Log().substr(from);
  // The new list's first state: the same five people, as new contacts.
  ASSERT_TRUE(WaitFor([&] { return LoggedLike(session, "Handle Remote Contacts changed: 5 shown", restart); }, 60s))
      << session.Log().substr(from) << r.sandbox.Logs();
  EXPECT_FALSE(LoggedLike(session, "Handle Remote Contacts changed: 0 shown", from))
      << "the list went empty meanwhile: " << session.Log().substr(from);
  ASSERT_TRUE(WaitForStillPicture(r.window.Area()));
  r.Screenshot("contacts-e2e-card-listed-again");
  // The card is still on the screen, and works: its number's menu opens.
  const auto newest = NewestSpotAndText(session, menu);
  ASSERT_TRUE(newest.has_value()) << session.Log();
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(std::get<1>(*newest)), std::to_string(std::get<2>(*newest)),
                       "click", "1"}));
  EXPECT_TRUE(WaitFor([&] { return LoggedLike(session, "Auxiliary Button", before); }, 10s))
      << "no card under the pointer: " << session.Log().substr(from);
  ASSERT_TRUE(Xdotool({"key", "Escape"}));
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// Bob's card's e-mail address, from its menu: with no e-mail application
// chosen yet the program asks for one first, over the main window, and the
// desktop's mail program (here an xdg-open that writes down what it was
// given) gets nothing while the question is open.
TEST(ContactsThroughTheSandbox, ACardsEmailAsksForTheEmailApplicationFirst) {
  SandboxProgram r(true, std::string(), nullptr, false);
  const fs::path bin = r.session.Scratch() / "bin";
  const fs::path opened = r.session.Scratch() / "opened.txt";
  fs::create_directories(bin);
  std::ofstream((bin / "xdg-open").string()) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::owner_all);
  r.session.extraEnvironment.push_back("PATH=" + bin.string() + ":" + std::getenv("PATH"));
  r.program.emplace(r.session, std::vector<std::string>{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& window = r.window;
  const std::string mailMenu = "Contact card menu \"(bob@[^\"]+\\.example)\"";
  std::tuple<std::string, int, int> mail;
  ASSERT_NO_FATAL_FAILURE(OpenBobsCard(r, mailMenu, mail));
  // The list may bind its rows again meanwhile (a document of its server):
  // the button is clicked where it was laid out last until its menu opens.
  bool menuOpen = false;
  for (int attempt = 0; attempt < 3 && !menuOpen; ++attempt) {
    if (attempt > 0) {
      ASSERT_TRUE(WaitForStillPicture(window.Area()));
      const auto newest = NewestSpotAndText(session, mailMenu);
      ASSERT_TRUE(newest.has_value()) << session.Log();
      mail = *newest;
    }
    const std::size_t before = session.Log().size();
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(std::get<1>(mail)), std::to_string(std::get<2>(mail)),
                         "click", "1"}));
    menuOpen = WaitFor([&] { return LoggedLike(session, "Auxiliary Button", before); }, 5s);
  }
  ASSERT_TRUE(menuOpen) << session.Log();
  // The address (disabled), Email.
  ASSERT_TRUE(Xdotool({"key", "Down", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Send email to " + std::get<0>(mail)); })) << session.Log();
  X11Window question;
  ASSERT_TRUE(WaitFor([&] { return question.FindOf(r.program->Pid(), window.Id(), "Email settings"); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitForStillPicture(question.Area()));
  SaveStillPicture(question.Area(), "contacts-e2e-email-application-question");
  EXPECT_FALSE(fs::exists(opened)) << sandboxtest::ReadFile(opened);
}

}  // namespace
