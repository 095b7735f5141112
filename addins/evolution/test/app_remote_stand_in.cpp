// The program's real remote-control object on the session bus, with an
// account that is signed in and places no real call: each call it is asked
// for is written as a line to standard output ("here <user>@<host>" or
// "from '<answer place>' <user>@<host>"). What a run of the mail client
// calls instead of the whole program.
#include <gio/gio.h>

#include <cstdio>
#include <iostream>

#include "program_on_bus.h"

int main() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::cerr << "no session bus: " << (error ? error->message : "") << "\n";
    return 1;
  }
  mailaddintest::Account account;
  account.places = {{L"soft", L"This computer", L""}};
  mdl::AppRemote::Services services = account.Services();
  services.callHere = [](const resip::NameAddr& target) {
    std::cout << "here " << mailaddintest::Account::Text(target) << std::endl;
  };
  services.callFrom = [](const resip::NameAddr& target, const std::wstring& type) {
    std::cout << "from '" << brisol::WideToUtf8(type) << "' " << mailaddintest::Account::Text(target) << std::endl;
  };
  mdl::AppRemote remote(services);
  mdl::AppRemoteBusObject object(bus, remote);
  mailaddintest::OwnName(bus, "com.brisol.VozeRudiv.Instance");
  std::cout << "ready" << std::endl;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
