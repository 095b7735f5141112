/*
 * Runs one address-book search from the command line and prints what it finds. The search goes
 * through a contact store backed by a helper process, and its answer arrives by callback, so the
 * function runs a GLib main loop until the result slot quits it. The failure handler and the
 * result slot share a flag, which decides between exit status 0 and 1.
 */
#include "address_book.h"

#include <glib.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/addressbook/address_book_helper.h"
#include "engine/addressbook/eds_contact_store.h"
#include "settings/settings_manager.h"
#include "platform/isecurity.h"
#include "platform/platform_utils.h"

namespace demo {

namespace {

void PrintNumbers(const char* kind, const Contact::NumberList& numbers) {
  for (const auto& entry : numbers) std::cout << "    " << kind << ": " << brisol::WideToUtf8(entry.first) << '\n';
}

// The books are searched in the program's own helper process, as the
// program searches them, so that the demonstration maps none of their
// client's libraries: the helper beside it (where both are installed),
// else the one of the build it comes from.
std::string HelperProgram() {
  // The copy beside the program is taken only if it can be executed; otherwise the path fixed at
  // build time is returned without a check.
  std::wstring folder;
  if (GetModulePath(folder)) {
    const std::string beside = brisol::WideToUtf8(folder) + "/" + mdl::addressbook::kAddressBookHelperName;
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return VOZERUDIV_DEMO_ADDRESSBOOK_HELPER;
}

}  // namespace

int SearchAddressBooksFromCommandLine(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: vozerudiv-demo --address-book <name> | --address-book-number <number> [--extended]\n";
    return 2;
  }
  // Any first argument other than the exact "--address-book" selects the number search.
  const bool byName = std::string(argv[1]) == "--address-book";
  const std::wstring text = brisol::Utf8ToWide(argv[2]);
  const bool extended = argc > 3 && std::string(argv[3]) == "--extended";
  // The user's own switch ("/general/addressbook-enabled") is read, never
  // written.
  mdl::SettingsManager settings(mdl::DefaultSettingsLocation(), mdl::CreateSecurity());
  mdl::addressbook::EdsContactStore store(mdl::addressbook::MakeAddressBookHelper(HelperProgram()), settings,
                                          mdl::GlibTimerSource());
  if (!store.IsEnabled()) std::cout << "(the program's address-book search is switched off in its settings)\n";
  store.SetExtendedSearch(extended);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Stays 1 unless the slot runs with no failure reported before it.
  int status = 1;
  bool failure = false;
  // Only records and prints the failure; it does not quit the loop, which is left to the result
  // slot.
  const auto failed = store.ConnectOnFailure([&failure](const std::wstring&, const std::wstring& message, int) {
    failure = true;
    std::cout << "the address books failed: " << brisol::WideToUtf8(message) << '\n';
  });
  // After a failure the count line is left out and the status stays 1, but any records delivered
  // are still printed. With no failure, zero records still give status 0.
  const auto slot = [&](const std::vector<Contact>& records, const std::wstring&) {
    if (!failure) {
      status = 0;
      std::cout << records.size() << " contact(s) for \"" << brisol::WideToUtf8(text) << "\"\n";
    }
    for (const Contact& record : records) {
      std::cout << "  " << brisol::WideToUtf8(record.fullName);
      if (!record.company.empty()) std::cout << " (" << brisol::WideToUtf8(record.company) << ")";
      std::cout << '\n';
      PrintNumbers("work", record.businessNumbers);
      PrintNumbers("home", record.homeNumbers);
      PrintNumbers("mobile", record.mobileNumbers);
      PrintNumbers("other", record.otherNumbers);
    }
    g_main_loop_quit(loop);
  };
  // The slot captures locals by reference, which stay valid because the loop runs inside this
  // function.
  const auto connection = byName ? store.Lookup(text, slot) : store.ReverseLookup(text, slot);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return status;
}

}  // namespace demo
