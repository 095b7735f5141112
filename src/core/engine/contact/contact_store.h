#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "engine/contact/outlook_contact.h"

namespace mdl {
class ISettingsManager;
}

// A desktop contact store (the mail client's contacts). Its answers reach
// the slot once, on the GUI thread, with the records found and the text the
// look-up was started with; a look-up that fails is answered with no
// records. Dropping the connection before the answer drops the answer.
class ContactStore {
 public:
  typedef Signal<void(const std::vector<Contact>&, const std::wstring&)> ResultSignal;
  // text, message, code: raised just before the empty answer of a look-up
  // that failed.
  typedef Signal<void(const std::wstring&, const std::wstring&, int)> FailureSignal;

  virtual ~ContactStore() = default;

  // By name, and by number.
  virtual ResultSignal::Connection Lookup(const std::wstring& text, const ResultSignal::Slot& slot) = 0;
  virtual ResultSignal::Connection ReverseLookup(const std::wstring& text, const ResultSignal::Slot& slot) = 0;
  // The desktop application and its integration are there.
  virtual bool IsInstalled() = 0;
  // The store's name for the user ("%1% Search Result").
  virtual std::wstring GetName() = 0;
  virtual bool IsEnabled() = 0;
  virtual bool SetEnabled(bool enabled) = 0;
  virtual bool SetExtendedSearch(bool) { return false; }
  virtual bool SupportsExtendedSearch() { return false; }
  // A store that does not tell failures apart never raises it.
  virtual FailureSignal::Connection ConnectOnFailure(const FailureSignal::Slot&) { return {}; }
};

namespace mdl {

typedef std::function<std::unique_ptr<ContactStore>(ISettingsManager&, const std::wstring&)> ContactStoreMaker;

// The store a contact search looks into, made by the maker that the
// desktop integration set; none while it has set none.
std::unique_ptr<ContactStore> CreateContactStore(ISettingsManager& settings, const std::wstring& text);
// Replaces the maker (empty: none); GUI thread, before the searches are made.
void SetContactStoreMaker(ContactStoreMaker maker);

}  // namespace mdl
