#pragma once

#include <memory>
#include <string>

#include "engine/contact/contact_store.h"

namespace mdl {
class ISettingsManager;
class ITimerSource;
}  // namespace mdl

namespace mdl::addressbook {

class AddressBookSession;

// The desktop's address books (Evolution Data Server, which Evolution and
// GNOME Contacts share) as the contact search's store. Everything runs on
// the GUI thread's GLib context through the client library's asynchronous
// calls: nothing here blocks, and there is no worker thread.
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
  static constexpr unsigned kNameLimit = 20;
  static constexpr unsigned kNumberLimit = 1000;
  static constexpr unsigned kTimeoutMs = 10000;
  // Where the user's choice lives (1, the default: search the address books).
  static constexpr const wchar_t* kEnabledKey = L"/general/addressbook-enabled";

  // The session is shared by the stores of the process; `settings` and
  // `timers` outlive the store.
  EdsContactStore(std::shared_ptr<AddressBookSession> session, ISettingsManager& settings, ITimerSource& timers,
                  unsigned timeoutMs = kTimeoutMs);
  ~EdsContactStore() override;
  EdsContactStore(const EdsContactStore&) = delete;
  EdsContactStore& operator=(const EdsContactStore&) = delete;

  ResultSignal::Connection Lookup(const std::wstring& text, const ResultSignal::Slot& slot) override;
  ResultSignal::Connection ReverseLookup(const std::wstring& text, const ResultSignal::Slot& slot) override;
  // The address-book service answers, or can be started on the session bus.
  bool IsInstalled() override;
  std::wstring GetName() override { return L"Evolution"; }
  // The user's switch, while the service is there.
  bool IsEnabled() override;
  bool SetEnabled(bool enabled) override;
  bool SetExtendedSearch(bool on) override;
  bool SupportsExtendedSearch() override { return true; }
  FailureSignal::Connection ConnectOnFailure(const FailureSignal::Slot& slot) override;

 private:
  struct Pending;
  void Start(const std::wstring& text, bool byName);
  void Finish(unsigned id, std::vector<Contact> records, const std::wstring& error);

  std::shared_ptr<AddressBookSession> session_;
  ISettingsManager& settings_;
  ITimerSource& timers_;
  const unsigned timeoutMs_;
  ResultSignal result_;
  FailureSignal failure_;
  bool extended_ = false;
  unsigned lastId_ = 0;
  std::unique_ptr<Pending> pending_;
  // Lets the session's late answers tell that the store is gone.
  std::shared_ptr<EdsContactStore*> self_;
};

// A connection to the session bus's address books, for the stores to share.
std::shared_ptr<AddressBookSession> MakeAddressBookSession();

// Makes every contact search of the program search the address books.
void UseAddressBooksForContactSearch();

}  // namespace mdl::addressbook
