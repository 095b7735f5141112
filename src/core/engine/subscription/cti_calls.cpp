/*
 * Turns a call document into changes of the call map and then into signals. The records are
 * applied in document order while three id lists note the net effect; a full-state document then
 * drops the calls that neither list of live ids names. Signals fire only after the map is final,
 * so a slot sees the whole document applied.
 */
#include "engine/subscription/cti_calls.h"

#include <algorithm>
#include <vector>

#include "brisolutils/log.h"
#include "sip_manager/bodies/cti_call_info.h"
#include "sip_manager/bodies/cti_call_info_contents.h"

namespace mdl {

namespace {

constexpr wchar_t kTerminated[] = L"TERMINATED";
constexpr wchar_t kNoCallId[] = L"-1";

// Takes every entry of the id out; whether there was one.
bool Erase(std::vector<std::wstring>& ids, const std::wstring& id) {
  // std::remove only moves the kept ids forward; the erase below cuts off the tail.
  const auto end = std::remove(ids.begin(), ids.end(), id);
  const bool found = end != ids.end();
  ids.erase(end, ids.end());
  return found;
}

}  // namespace

void CTICalls::Process(const CTICallInfoContents& document) {
  std::vector<std::wstring> added, updated, removed;
  for (const std::shared_ptr<CTICallInfo>& call : document.GetCalls()) {
    std::wstring id, status;
    // "-1" is the reader's value for a record without one.
    if (!call->GetCallId(id) || id == kNoCallId) {
      BLOG_DEBUG(brisol::log_channel::subscription) << L"No call ID found for " << *call;
      continue;
    }
    if (!call->GetStatus(status)) {
      BLOG_DEBUG(brisol::log_channel::subscription) << L"No status found for " << *call;
      continue;
    }
    const auto known = calls_.find(id);
    if (known == calls_.end()) {
      if (status == kTerminated) {
        BLOG_DEBUG(brisol::log_channel::subscription) << L"A call first reported ended is not kept: " << id;
        continue;
      }
      calls_.emplace(id, call);
      added.push_back(id);
    } else if (status == kTerminated) {
      calls_.erase(known);
      // The id must leave this list too, or the lookup with at() below would throw for a call
      // already erased.
      Erase(updated, id);
      // A call this document brought and ended was never told of.
      if (!Erase(added, id)) removed.push_back(id);
    } else {
      // A later record replaces the earlier one, so signals carry the last state in the document.
      known->second = call;
      updated.push_back(id);
    }
  }
  bool fullState = false;
  if (document.GetFullState(fullState) && fullState) {
    std::vector<std::wstring> gone;
    // Ids are only collected here, since erasing inside this loop would invalidate its iterator.
    // With A and B known and a full document naming B and C, only A is collected.
    for (const auto& [id, call] : calls_) {
      const bool named = std::find(added.begin(), added.end(), id) != added.end() ||
                         std::find(updated.begin(), updated.end(), id) != updated.end();
      if (!named) gone.push_back(id);
    }
    for (const std::wstring& id : gone) {
      BLOG_DEBUG(brisol::log_channel::subscription)
          << L"Remove calls from call info map, as it's not there anymore: " << id;
      calls_.erase(id);
      removed.push_back(id);
    }
  }
  for (const std::wstring& id : added) added_(calls_.at(id));
  for (const std::wstring& id : updated) updated_(calls_.at(id));
  // Only the id is passed, as the call has already left the map.
  for (const std::wstring& id : removed) removed_(id);
}

}  // namespace mdl
