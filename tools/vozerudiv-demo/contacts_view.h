#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace mdl {
class IUserAccount;
}

namespace demo {

// Says the account's contact list once it has come: one line per entry
// with its presence, its busy lamp and what its vCard tells,
//   contact: Bob Sandbox <bob@127.0.0.1>: available, lamp off; Brisol Systems, Support, +46 10 100 00 01
// or, given a query, the search's result the same way after
//   search: "anna" found 8
// ("found no match" when the list answered with nobody; "no answer" when it
// did not answer in time, or the manager gave the search up) and then the desktop store's matches and the typed number ("direct: ...")
// when there are any. False (and a line that says why) when no list came
// within the time.
class ContactsView {
 public:
  typedef std::function<void(const std::string&)> Say;

  ContactsView(mdl::IUserAccount& account, Say say) : account_(account), say_(std::move(say)) {}

  bool Show(const std::wstring& query, std::chrono::steady_clock::time_point deadline, const bool& interrupted);

 private:
  mdl::IUserAccount& account_;
  Say say_;
};

}  // namespace demo
