// The application-data refresher on test doubles: which events and signals
// refresh, and how often, on a clock moved by hand.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/doubles/presence_doubles.h"
#include "support/doubles/server_service_doubles.h"
#include "support/manual_timer_source.h"
#include "window/frame/application_data_refresher.h"
#include "window/frame/refresher_host.h"

namespace {

using State = gui::ApplicationDataRefresherFsm::StateId;
using Event = gui::ApplicationDataRefresherFsm::Event;

// Supplies the refresher with service doubles and a hand-moved clock that it owns itself, so a
// test can raise a signal on the same object whose log it later reads. The server, user and ticket
// are fixed, which lets the tests compare whole log entries.
struct Host : gui::IRefresherHost {
  bool IsAccountSignedIn() override { return signedIn; }
  // Built anew on each call from the current flags, so a flag changed between two refreshes shows
  // up in the second. The service pointers lead to members of this Host, so a request must not
  // outlive it.
  gui::RefreshRequest CollectRefreshRequest() override {
    gui::RefreshRequest r;
    r.server = L"https://pbx";
    r.domain = L"example.com";
    r.userId = L"alice";
    r.ticket = L"T1";
    r.outboundCallerId = outboundCallerId;
    r.ctiv5 = ctiv5;
    r.callControlEnabled = callControl;
    r.callRouting = &routing;
    r.diversion = &diversion;
    r.shortcuts = &shortcuts;
    r.callControl = &control;
    return r;
  }
  mdl::callrouting::ICallRoutingManager* GetCallRoutingManager() override { return &routing; }
  mdl::presence::IPersonalPresenceManager* GetPersonalPresenceManager() override { return &presence; }
  mdl::ITimerSource& GetTimerSource() override { return timers; }

  // The defaults describe a signed-in account with every optional feature off; tests that build a
  // Host and change nothing rely on this.
  bool signedIn = true;
  bool outboundCallerId = false;
  bool ctiv5 = false;
  bool callControl = false;
  doubles::CallRoutingDouble routing;
  doubles::DiversionDouble diversion;
  doubles::ShortcutManagerDouble shortcuts;
  doubles::CallControlDouble control;
  doubles::PersonalPresenceDouble presence;
  testsupport::ManualTimerSource timers;
};

// One step of a row: an event, a signal of a service, the clock, the account,
// or "=N": the full refreshes counted so far.
void RunStep(Host& host, gui::ApplicationDataRefresherFsm& fsm, const std::string& step) {
  // The sign-in and sign-out steps set the account flag before sending the event, so
  // IsAccountSignedIn already gives the new answer while the event is handled. For a wait,
  // substr(5) skips the prefix, so "wait 59999" advances the clock by 59999 ms. "=N" steps must be
  // handled by the caller, as here they would end in FAIL, which leaves only this function and not
  // the row.
  if (step == "activate") fsm.ProcessEvent(Event::Activated);
  else if (step == "deactivate") fsm.ProcessEvent(Event::Deactivated);
  else if (step == "signin") { host.signedIn = true; fsm.ProcessEvent(Event::SignedIn); }
  else if (step == "signout") { host.signedIn = false; fsm.ProcessEvent(Event::SignedOut); }
  else if (step == "settings") fsm.ProcessEvent(Event::RemoteSettingsUpdated);
  else if (step == "disable") fsm.ProcessEvent(Event::Disable);
  else if (step == "presence-done") host.presence.requestCompleted(0);
  else if (step == "presence-changed") host.presence.presenceChanged();
  else if (step.rfind("wait ", 0) == 0) host.timers.Advance(std::stoull(step.substr(5)));
  else FAIL() << "unknown step " << step;
}

// The rows are filled by position, so the order of these fields must match the table.
struct RefreshRow {
  const char* name;
  bool signedInAtStart;
  std::vector<std::string> steps;
  State end;
};

// Waits of 59999 and then 1 pin the period to exactly 60000 ms. In the configuration row the
// update comes at 30000; without a restart the old period would fire at 60000, inside the next
// wait, but the count stays 2 until 90000.
TEST(ApplicationDataRefresher, RefreshesAsTheWindowAccountAndServicesSay) {
  const RefreshRow rows[] = {
      {"activation while signed in, then every 60 s", true,
       {"activate", "=1", "wait 59999", "=1", "wait 1", "=2", "wait 60000", "=3"}, State::Active},
      {"activation while signed out refreshes nothing; the sign-in does", false,
       {"activate", "=0", "wait 120000", "=0", "signin", "=1", "wait 60000", "=2"}, State::Active},
      {"a sign-in while inactive waits for the activation", false,
       {"signin", "=0", "wait 120000", "=0", "activate", "=1"}, State::Active},
      {"a configuration update refreshes and restarts the period", true,
       {"activate", "=1", "wait 30000", "settings", "=2", "wait 59999", "=2", "wait 1", "=3"}, State::Active},
      {"deactivation stops the timer", true, {"activate", "=1", "deactivate", "wait 180000", "=1"}, State::Inactive},
      {"a sign-out stops the timer, the window stays active", true,
       {"activate", "=1", "signout", "wait 180000", "=1"}, State::Active},
      {"presence signals refresh while active and restart the period", true,
       {"activate", "=1", "wait 50000", "presence-done", "=2", "presence-changed", "=3", "wait 59999", "=3",
        "wait 1", "=4"},
       State::Active},
      {"presence signals go unheard while inactive", true,
       {"presence-done", "presence-changed", "=0", "activate", "deactivate", "presence-done", "=1"}, State::Inactive},
      {"updates while inactive are not refreshes", true, {"settings", "wait 60000", "=0"}, State::Inactive},
      {"a secondary view never refreshes", true,
       {"disable", "activate", "signin", "settings", "presence-done", "wait 120000", "=0"}, State::Disabled},
      {"disabling an active window stops it for good", true,
       {"activate", "=1", "disable", "activate", "settings", "wait 120000", "=1"}, State::Disabled},
  };
  for (const RefreshRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A new Host for each row starts the counts and the clock afresh. It is declared before the
    // machine, so the machine is destroyed first and can still disconnect from the Host's signals.
    Host host;
    host.signedIn = row.signedInAtStart;
    gui::ApplicationDataRefresherFsm fsm(host);
    EXPECT_EQ(fsm.GetState(), State::Inactive);
    for (const std::string& step : row.steps) {
      if (step[0] == '=') {
        // The diversion log serves as the counter because a full refresh adds one entry to it
        // whatever the settings, while a line status refresh adds none.
        EXPECT_EQ(host.diversion.log.size(), std::stoul(step.substr(1))) << "at " << step;
        // Shortcuts must be requested exactly as often as diversion, so a refresh that skips
        // either one fails here.
        EXPECT_EQ(host.shortcuts.requests, static_cast<int>(host.diversion.log.size()));
      } else {
        RunStep(host, fsm, step);
      }
    }
    // The end state follows the window and not the account: the sign-out row still ends in Active.
    EXPECT_EQ(fsm.GetState(), row.end);
  }
}

// Whole logs are compared, so an extra, missing or reordered request fails; line status must come
// before lines. Call control asks for devices only when ctiv5 is off.
TEST(ApplicationDataRefresher, AFullRefreshAsksWhatTheConfigurationAndSettingsCallFor) {
  const struct {
    const char* name;
    bool outboundCallerId, ctiv5, callControl;
    std::vector<std::wstring> routing, control;
  } rows[] = {
      {"plain", false, false, false, {}, {}},
      {"outbound caller id", true, false, false,
       {L"linestatus https://pbx example.com alice T1", L"lines https://pbx example.com alice T1"}, {}},
      {"call control", false, false, true, {}, {L"devices https://pbx example.com alice T1"}},
      {"call control with CTI version 5", false, true, true, {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Host host;
    // The flags have to be set before Activated, since that event triggers the refresh that reads
    // them.
    host.outboundCallerId = row.outboundCallerId;
    host.ctiv5 = row.ctiv5;
    host.callControl = row.callControl;
    gui::ApplicationDataRefresherFsm fsm(host);
    fsm.ProcessEvent(Event::Activated);
    EXPECT_EQ(host.routing.log, row.routing);
    EXPECT_EQ(host.control.log, row.control);
    EXPECT_EQ(host.diversion.log, std::vector<std::wstring>{L"diversion https://pbx example.com alice T1"});
  }
}

TEST(ApplicationDataRefresher, AChangeOfTheOutboundLineRefreshesItsStatusOnly) {
  Host host;
  gui::ApplicationDataRefresherFsm fsm(host);
  // The machine has not been activated yet, so the signal must find no listener.
  host.routing.selectLine(mdl::callrouting::RequestStatus::Sent, {});
  EXPECT_TRUE(host.routing.log.empty()) << "inactive";
  fsm.ProcessEvent(Event::Activated);
  // Clearing the log leaves only what the two signals below add, whatever activation asked for.
  host.routing.log.clear();
  host.routing.selectLine(mdl::callrouting::RequestStatus::Sent, {});
  host.routing.selectLine(mdl::callrouting::RequestStatus::Completed, {0, 200});
  // Sent and Completed each cause one status request, even with outboundCallerId off. The extra
  // parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(host.routing.log, (std::vector<std::wstring>{L"linestatus https://pbx example.com alice T1",
                                                         L"linestatus https://pbx example.com alice T1"}));
  // The single entry comes from the activation, which shows that neither signal set off a full
  // refresh.
  EXPECT_EQ(host.diversion.log.size(), 1u);
}

TEST(ApplicationDataRefresher, LeavingActiveDropsTheTimerAndTheConnections) {
  Host host;
  {
    // The inner scope destroys the machine while it is still Active, with no Deactivated event,
    // and the Host outlives it so that its signals and timers can be inspected.
    gui::ApplicationDataRefresherFsm fsm(host);
    fsm.ProcessEvent(Event::Activated);
    // Checking that connections exist first gives the later checks meaning; otherwise they would
    // also pass for a machine that never connected.
    EXPECT_TRUE(host.presence.requestCompleted.HasConnections());
    EXPECT_TRUE(host.routing.selectLine.HasConnections());
  }
  EXPECT_FALSE(host.presence.requestCompleted.HasConnections());
  EXPECT_FALSE(host.presence.presenceChanged.HasConnections());
  EXPECT_FALSE(host.routing.selectLine.HasConnections());
  // An empty value means no timer is pending; one left behind would fire into a destroyed machine.
  EXPECT_FALSE(host.timers.NextDueIn().has_value());
}

}  // namespace
