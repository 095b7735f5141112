#pragma once

#include <memory>
#include <string>

#include "engine/addressbook/address_book_searcher.h"
#include "engine/addressbook/evolution_module_link.h"
#include "engine/contact/contact_store.h"

namespace mdl {
class ISettingsManager;
class ITimerSource;
}  // namespace mdl

namespace mdl::addressbook {

// The desktop's address books (Evolution Data Server, which Evolution and
// GNOME Contacts share) as the contact search's store. The searches run in
// the searcher (the program's: a helper process); everything here runs on
// the GUI thread's GLib context and nothing blocks.
//
// One look-up is pending at a time: a new one cancels the one before,
// which then never answers; every answer reaches every slot still
// connected, with the text it answers, always from the loop and never
// inside Lookup or ReverseLookup. A look-up that fails (the service gone,
// an error of a book, no answer within the time-out) is reported through
// ConnectOnFailure and then answered with no records, so that a caller
// that does not tell failures apart still hears the end of it.
//
// By name: the default address book, or with extended search every enabled
// one; the words begin (extended: are inside) the given, full, family,
// nick, organisation and file-as names, a second word in another of them;
// the first 20 contacts. By number: every contact with a number that
// NumbersMatch the looked-up one, the first 1000.
class EdsContactStore : public ContactStore {
 public:
  static constexpr unsigned kNameLimit = addressbook::kNameLimit;
  static constexpr unsigned kNumberLimit = addressbook::kNumberLimit;
  static constexpr unsigned kTimeoutMs = 10000;
  // Where the user's choice lives (1, the default: search the address books).
  static constexpr const wchar_t* kEnabledKey = L"/general/addressbook-enabled";

  // The searcher is shared by the stores of the process; `settings` and
  // `timers` outlive the store. With `module`, the user's switch also puts
  // the mail client's module in place or takes it away; the first store of
  // a user who never chose puts it in place (as installing the program
  // would).
  EdsContactStore(std::shared_ptr<IAddressBookSearcher> searcher, ISettingsManager& settings, ITimerSource& timers,
                  unsigned timeoutMs = kTimeoutMs, std::shared_ptr<const EvolutionModuleLink> module = nullptr);
  ~EdsContactStore() override;
  EdsContactStore(const EdsContactStore&) = delete;
  EdsContactStore& operator=(const EdsContactStore&) = delete;

  ResultSignal::Connection Lookup(const std::wstring& text, const ResultSignal::Slot& slot) override;
  ResultSignal::Connection ReverseLookup(const std::wstring& text, const ResultSignal::Slot& slot) override;
  // The address-book service answers, or can be started on the session bus
  // (and the searcher has what it needs).
  bool IsInstalled() override;
  std::wstring GetName() override { return L"Evolution"; }
  // The user's switch, while the service is there and the mail client's
  // module is in place (where it can be).
  bool IsEnabled() override;
  bool SetEnabled(bool enabled) override;
  bool SetExtendedSearch(bool on) override;
  bool SupportsExtendedSearch() override { return true; }
  FailureSignal::Connection ConnectOnFailure(const FailureSignal::Slot& slot) override;

 private:
  struct Pending;
  void Start(const std::wstring& text, bool byName);
  void Finish(unsigned id, std::vector<Contact> records, const std::wstring& error);

  std::shared_ptr<IAddressBookSearcher> searcher_;
  std::shared_ptr<const EvolutionModuleLink> module_;
  ISettingsManager& settings_;
  ITimerSource& timers_;
  const unsigned timeoutMs_;
  ResultSignal result_;
  FailureSignal failure_;
  bool extended_ = false;
  unsigned lastId_ = 0;
  std::unique_ptr<Pending> pending_;
  // Lets a failure listener that ends the store be told apart.
  std::shared_ptr<EdsContactStore*> self_;
};

// Makes every contact search of the program search the address books
// through the helper process (`helperProgram`, the default: the one beside
// the program); with `brandingFile` (the program's appsettings.dat) the
// switch also links the program's Evolution module for the user.
void UseAddressBooksForContactSearch(const std::string& helperProgram = std::string(),
                                     const std::string& brandingFile = std::string());

}  // namespace mdl::addressbook
