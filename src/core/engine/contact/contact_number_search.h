#pragma once

#include <memory>

#include "engine/contact/icontact_search.h"

namespace mdl {

class ContactSearch;
class IUserAccount;

// The desktop store's reverse look-up as the call and history lists use it:
// each Search ends in one report, the contacts found or a failure, also when
// there is no store or the user turned it off (then at once, as a failure).
// GUI thread.
class ContactNumberSearch : public IContactSearch {
 public:
  explicit ContactNumberSearch(IUserAccount& account);
  ~ContactNumberSearch() override;

  void Search(const std::wstring& text) override;
  UpdatedSignal::Connection ConnectOnSearchUpdated(const UpdatedSignal::Slot& slot) override {
    return updated_.Connect(slot);
  }
  ResultSignal::Connection ConnectOnSearchResult(const ResultSignal::Slot& slot) override {
    return ended_.Connect(slot);
  }

 private:
  UpdatedSignal updated_;
  ResultSignal ended_;
  std::unique_ptr<ContactSearch> search_;
  UpdatedSignal::Connection found_;
  ResultSignal::Connection failed_;
};

}  // namespace mdl
