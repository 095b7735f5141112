#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "calls/call_list/icall_list_host.h"
#include "engine/contact/icontact_search.h"

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

// The call list's reverse lookup: the numbers of the call rows are searched
// one after another through one contact search, the first contact found for
// a number is kept, and every row that asked for a number is told what was
// found. A search starts 10 ms after it was asked for, so the rows of one
// burst queue up first. Without a contact search nothing is ever found.
// GUI thread.
class CallerLookup {
 public:
  using Results = ICallListHost::ContactResults;
  using Callback = ICallListHost::LookupCallback;
  using Connection = ICallListHost::LookupConnection;
  static constexpr unsigned kSearchDelayMs = 10;

  // `search` may be null; both outlive the lookup.
  CallerLookup(mdl::IContactSearch* search, mdl::ITimerSource& timers);
  ~CallerLookup();

  Connection ReverseLookup(const std::wstring& number, const Callback& callback);
  Results GetLocalName(const std::wstring& number) const;

  // The numbers waiting, the one being searched first.
  const std::vector<std::wstring>& Queue() const { return queue_; }

 private:
  using Notifier = Signal<void(const std::wstring&, unsigned, const Results&)>;

  void ArmSearch();
  void DoLocalContactSearch();
  void OnLookupSuccess(const std::wstring& query, unsigned count, const Results& results);
  void OnLookupFailure(const std::wstring& query, const std::wstring& text, int code);
  void Dequeue(const std::wstring& query);

  mdl::IContactSearch* search_;
  mdl::ITimerSource& timers_;
  std::vector<std::wstring> queue_;
  // Every requester of a number waits on its one notifier until the number's
  // search ends.
  std::map<std::wstring, std::shared_ptr<Notifier>> notifiers_;
  std::map<std::wstring, mdl::ContactInfo> cache_;
  std::unique_ptr<mdl::IOneShotTimer> searchTimer_;
  mdl::IContactSearch::UpdatedSignal::Connection updated_;
  mdl::IContactSearch::ResultSignal::Connection failed_;
};

}  // namespace gui
