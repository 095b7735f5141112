/*
 * Runs name and number look-ups in a desktop store and hands the answers to listeners, either as
 * pointers to the store's records or as copied ContactInfo values. Both kinds of look-up go
 * through Search, which keeps the connection of the latest one in lookup_. A failure comes in two
 * steps, OnFailure and then an empty answer to OnResult, and failed_ with failedQuery_ joins the
 * two so that listeners hear of it once.
 */
#include "engine/contact/contact_search.h"

#include <exception>
#include <string_view>
#include <unordered_set>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact_store.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

ContactSearch::ContactSearch(IUserAccount& account, const std::wstring& query) : account_(account), query_(query) {
  if (ISettingsManager* settings = account_.GetSettingsManager()) {
    // A std::exception from the maker ends here, so the object still gets built; with store_ null
    // the queries further down answer false or an empty name.
    try {
      store_ = CreateContactStore(*settings, query_);
      if (store_) {
        storeFailure_ = store_->ConnectOnFailure(
            [this](const std::wstring& text, const std::wstring& message, int code) { OnFailure(text, message, code); });
      }
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::engine) << L"No desktop contact store: " << brisol::Utf8ToWide(e.what());
    }
  }
}

ContactSearch::~ContactSearch() {
  // No answer may reach a search that is going.
  lookup_.reset();
  storeFailure_.reset();
}

void ContactSearch::SearchByName(const std::wstring& text) { Search(text, true); }

void ContactSearch::SearchByNumber(const std::wstring& text) { Search(text, false); }

void ContactSearch::Search(const std::wstring& text, bool byName) {
  if (!store_ || !store_->IsEnabled()) return;
  ISettingsManager* settings = account_.GetSettingsManager();
  store_->SetExtendedSearch(settings && settings->GetInt(L"/general/contactstore-extendedsearch", 0) == 1);
  const auto slot = [this](const std::vector<::Contact>& records, const std::wstring& query) {
    OnResult(records, query);
  };
  // Cleared before the look-up starts, so that an earlier failure cannot swallow the new answer.
  failed_ = false;
  // Replacing the held connection lets go of the previous look-up, whose late answer would
  // otherwise still be reported.
  lookup_ = byName ? store_->Lookup(text, slot) : store_->ReverseLookup(text, slot);
}

void ContactSearch::OnFailure(const std::wstring& query, const std::wstring& message, int code) {
  // Set before the listeners run: if one of them starts a new look-up, Search clears the flag
  // again, and the new answer is not mistaken for the failed one's.
  failed_ = true;
  failedQuery_ = query;
  failure_(query, message, code);
}

void ContactSearch::OnResult(const std::vector<::Contact>& records, const std::wstring& query) {
  if (failed_) {
    failed_ = false;
    // A failed look-up for "123" is followed by an empty answer for "123", which stops here; an
    // answer for another text goes on to the listeners.
    if (query == failedQuery_) return;
  }
  // The records are copied only for a listener that wants them copied: a
  // keystroke's answer may hold thousands.
  std::vector<const ::Contact*> firsts;
  firsts.reserve(records.size());
  // The views point into the entry ids of `records`, which outlive this set, so no id is copied.
  std::unordered_set<std::wstring_view> seen;
  seen.reserve(records.size());
  unsigned int count = 0;
  for (const ::Contact& record : records) {
    if (record.entryId.empty()) continue;
    // Counted before duplicates are dropped: records with the ids A, B, A and an empty one give a
    // count of 3 but two entries in `firsts`.
    ++count;
    if (seen.insert(record.entryId).second) firsts.push_back(&record);
  }
  if (records_.HasConnections()) records_(query, count, firsts);
  if (result_.HasConnections()) {
    Results results;
    // The map sorts by entry id, so the store's order survives only in `firsts`.
    for (const ::Contact* record : firsts) results.try_emplace(record->entryId, *record);
    result_(query, count, results);
  }
}

bool ContactSearch::IsInstalled() { return store_ && store_->IsInstalled(); }

std::wstring ContactSearch::GetName() { return store_ ? store_->GetName() : std::wstring(); }

bool ContactSearch::IsEnabled() { return store_ && store_->IsEnabled(); }

bool ContactSearch::SetEnabled(bool enabled) { return store_ && store_->SetEnabled(enabled); }

bool ContactSearch::SupportsExtendedSearch() { return store_ && store_->SupportsExtendedSearch(); }

}  // namespace mdl
