#pragma once

#include <map>
#include <string>

#include "brisolutils/signal.h"
#include "engine/contact/contact_info.h"

namespace mdl {

// One number search in the account's contact store. GUI thread.
class IContactSearch {
 public:
  // Found contacts with a non-empty key, by that key.
  using Results = std::map<std::wstring, ContactInfo>;
  // query, number of contacts found, the contacts.
  using UpdatedSignal = Signal<void(const std::wstring&, unsigned, const Results&)>;
  // query, a text, a code: the search ended without a result; an empty query
  // ends every search.
  using ResultSignal = Signal<void(const std::wstring&, const std::wstring&, int)>;

  virtual ~IContactSearch() = default;

  // Starts a search for the text and ends one still running.
  virtual void Search(const std::wstring& text) = 0;
  virtual UpdatedSignal::Connection ConnectOnSearchUpdated(const UpdatedSignal::Slot& slot) = 0;
  virtual ResultSignal::Connection ConnectOnSearchResult(const ResultSignal::Slot& slot) = 0;
};

}  // namespace mdl
