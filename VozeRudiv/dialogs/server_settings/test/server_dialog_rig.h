#pragma once

#include <cstdint>
#include <string>

#include <boost/make_shared.hpp>

#include "dialogs/server_settings/server_dialog_services.h"
#include "engine/remote_settings/remote_settings.h"
#include "fake_security.h"
#include "settings/settings_manager.h"
#include "support/doubles/account_double.h"
#include "support/doubles/server_service_doubles.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"

namespace servertest {

// The configuration document of the tests: user "alice" at "example.org"
// with three activities.
std::string ConfigurationDocument();

// A signed-in account's parts for a server dialog: a settings store of the
// test's own with "/server/address", the configuration, tickets "TICKET<n>",
// the doubles of both managers, timers and a clock moved by hand.
struct ServerDialogRig {
  ServerDialogRig();
  gui::ServerDialogServices Services();
  // Moves the hand clock and the timers.
  void Advance(std::uint64_t ms);

  testlook::TestLook look;
  testsupport::TempDir temp;
  // With protection, so that credential keys such as "/server/user-name" are
  // stored (and their changes told).
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"},
                                boost::make_shared<settingstest::FakeSecurity>("tester")};
  boost::shared_ptr<mdl::IRemoteSettings> remote = boost::make_shared<mdl::RemoteSettings>(ConfigurationDocument());
  doubles::TicketsDouble tickets;
  doubles::CallRoutingDouble routing;
  doubles::DiversionMappingsDouble mappings;
  testsupport::ManualTimerSource timers;
  std::uint64_t nowMs = 1000000;
};

}  // namespace servertest
