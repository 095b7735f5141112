/*
 * Wraps a ContactSearch and passes its results on through updated_ and its failures through
 * ended_. A look-up that finds nothing still arrives through updated_, with a count of zero.
 */
#include "engine/contact/contact_number_search.h"

#include "engine/contact/contact_search.h"

namespace mdl {

ContactNumberSearch::ContactNumberSearch(IUserAccount& account)
    : search_(std::make_unique<ContactSearch>(account, L"")) {
  found_ = search_->ConnectOnSearchResult(
      [this](const std::wstring& query, unsigned count, const Results& results) { updated_(query, count, results); });
  failed_ = search_->ConnectOnSearchFailed(
      [this](const std::wstring& query, const std::wstring& message, int code) { ended_(query, message, code); });
}

ContactNumberSearch::~ContactNumberSearch() {
  found_.reset();
  failed_.reset();
}

void ContactNumberSearch::Search(const std::wstring& text) {
  // ContactSearch drops a look-up silently when its store is off, so this check is what gives the
  // caller an answer, raised before Search returns.
  if (!search_->IsEnabled()) {
    // Nobody to ask: the caller's queue moves on.
    ended_(text, L"No desktop contact store", 0);
    return;
  }
  search_->SearchByNumber(text);
}

}  // namespace mdl
