/*
 * Decides what the contact list shows and offers, as functions that keep no state: which
 * favourites appear, the captions and texts, whether SMS and e-mail are possible, the calendar
 * look and the transfer menu. Results depend on the arguments and, for the texts, on the current
 * translation. A few rules build on each other: the calendar look and its tooltip share one
 * threshold, and the e-mail check also decides whether a card's address is offered.
 */
#include "contacts/contact_list/contact_list_rules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cwchar>
#include <cwctype>

#include <wx/intl.h>

#include "engine/contact/contact_info.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/date_time_text.h"
#include "engine/subscription/presentity.h"

namespace gui::contact_rules {

bool NameLess(const std::wstring& a, const std::wstring& b) { return mdl::NameLess(a, b); }

// Reads a leading whole number and ignores what follows, so " 12abc" gives 12. Text without a
// number, or one above INT_MAX, gives 40. A negative number is returned as such, and
// ShownServerContacts takes it as no limit.
int MaxFavourites(const std::wstring& setting) {
  constexpr int kDefault = 40;
  std::size_t at = 0;
  while (at < setting.size() && std::iswspace(setting[at])) ++at;
  bool negative = false;
  if (at < setting.size() && (setting[at] == L'-' || setting[at] == L'+')) negative = setting[at++] == L'-';
  if (at >= setting.size() || !std::iswdigit(setting[at])) return kDefault;
  long long value = 0;
  for (; at < setting.size() && std::iswdigit(setting[at]); ++at) {
    value = value * 10 + (setting[at] - L'0');
    // Tested after each digit, so value cannot overflow however long the digits run.
    if (value > INT_MAX) return kDefault;
  }
  return static_cast<int>(negative ? -value : value);
}

// Null entries are dropped in either case. A max below 1 means no limit and keeps the given order;
// otherwise the list is sorted by name and then cut. Cleo, Ann, Ben with max 2 give Ann, Ben; with
// max 0 all three stay as they came.
std::vector<boost::shared_ptr<mdl::RemoteListContact>> ShownServerContacts(
    const std::vector<boost::shared_ptr<mdl::RemoteListContact>>& all, int max) {
  std::vector<boost::shared_ptr<mdl::RemoteListContact>> shown;
  for (const auto& contact : all) {
    if (contact) shown.push_back(contact);
  }
  if (max < 1) return shown;
  // Sorting has to come before the cut, or the cut would keep whichever contacts came first. The
  // stable sort leaves equal names in their given order.
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return NameLess(a->GetDisplayName(), b->GetDisplayName());
  });
  if (shown.size() > static_cast<std::size_t>(max)) shown.resize(static_cast<std::size_t>(max));
  return shown;
}

std::wstring ServerHeadingCaption(const std::wstring& query) {
  return (query.empty() ? _("Favourites") : _("Contacts")).ToStdWstring();
}

std::wstring LocalHeadingCaption(const std::wstring& store) {
  // The translated text keeps its place holder where the language puts it.
  wxString caption = _("%1% Search Result");
  caption.Replace("%1%", store);
  // With an empty store name the place holder leaves a blank at the edge, which is trimmed here.
  return caption.Strip(wxString::both).ToStdWstring();
}

std::wstring NoResultText(const std::wstring& query) {
  if (query.empty()) return _("No favourites").ToStdWstring();
  return (_("Sorry, no match found for your search") + " '" + query + "'").ToStdWstring();
}

std::wstring NotSignedInText() { return _("Not signed in").ToStdWstring(); }

std::wstring FailedSearchText(const std::wstring& query) {
  return wxString::Format(_("The search for '%s' failed: the server did not answer"),
                          query)
      .ToStdWstring();
}

// Requires an "@" and refuses blanks, control characters and the characters that separate
// recipients or start headers in a mailto text. "ann@pbx" passes, "ann@pbx?cc=bob" fails on the
// question mark. It does not check that the address is well formed otherwise.
bool IsPlainEmailAddress(const std::wstring& address) {
  if (address.find(L'@') == std::wstring::npos) return false;
  return std::none_of(address.begin(), address.end(), [](wchar_t c) {
    return c <= L' ' || c == 0x7f || std::wcschr(L"?&#%,;<>\"", c) != nullptr;
  });
}

// Null is allowed for both pointers and just switches off the message kind that depends on it.
AboutCallMessages AboutCallMessagesTo(bool smsService, const mdl::Presentity* presentity,
                                      const mdl::ContactInfo* record) {
  AboutCallMessages messages;
  messages.sms = smsService && presentity && presentity->HasSmsCapability();
  messages.email = record && IsPlainEmailAddress(record->email);
  return messages;
}

// Ten minutes is the least: 0 or a negative setting becomes 600 seconds, 900 stays 900.
int BusyThreshold(int configured) { return std::max(configured, 600); }

// Without an event the look comes from exchangeState alone; with one, that state is ignored. An
// unreadable start time leaves the default look and no recheck. start and now must be on the same
// clock, as they are subtracted directly.
CalendarLook DecideCalendar(const std::optional<std::pair<std::wstring, std::wstring>>& event, int exchangeState,
                            const boost::posix_time::ptime& now, int thresholdSeconds) {
  CalendarLook look;
  if (!event) {
    if (exchangeState == 1) look.kind = CalendarLook::kBusy;
    if (exchangeState == 2) look.kind = CalendarLook::kSoonBusy;
    return look;
  }
  std::wstring text = event->first;
  // Milliseconds are dropped.
  if (text.size() == 24 && text[19] == L'.' && text.back() == L'Z') text = text.substr(0, 19) + L"Z";
  boost::posix_time::ptime start;
  if (!mdl::ParseIsoDateTime(text, start)) return look;
  const std::int64_t untilMs = (start - now).total_milliseconds();
  // Multiplied as 64-bit, since a large threshold in milliseconds would not fit an int.
  const std::int64_t thresholdMs = std::int64_t{BusyThreshold(thresholdSeconds)} * 1000;
  // The timer's interval is a 32-bit count: a far event is looked at again
  // in time, just more often than needed.
  const auto bounded = [](std::int64_t ms) { return std::min<std::int64_t>(ms, INT32_MAX); };
  if (untilMs > thresholdMs) {
    // The next look is due when the threshold is reached: an event 25 minutes off with a 10 minute
    // threshold is rechecked in 900000 ms. Exactly at the threshold the branch below already
    // applies.
    look.recheckMs = bounded(untilMs - thresholdMs);
  } else if (untilMs > 0) {
    look.kind = CalendarLook::kSoonBusy;
    look.recheckMs = bounded(untilMs);
  } else {
    // The event has started. Its marking is compared without regard to case, and no recheck is
    // set.
    std::wstring freeBusy = event->second;
    std::transform(freeBusy.begin(), freeBusy.end(), freeBusy.begin(), [](wchar_t c) { return std::towlower(c); });
    look.kind = freeBusy == L"free" ? CalendarLook::kSoonBusy : CalendarLook::kBusy;
  }
  return look;
}

std::wstring SoonBusyText(int thresholdSeconds) {
  wxString text = _("Exchange: The user will be busy within %1% minutes.\nClick to open today's calendar.");
  // Uses the same raised threshold as DecideCalendar, in whole minutes: 630 seconds read as 10.
  text.Replace("%1%", std::to_wstring(BusyThreshold(thresholdSeconds) / 60));
  return text.ToStdWstring();
}

// The own number comes first, then the record's numbers, then voicemail. With own number "12" and
// the record's "12", "34", "34", the menu holds "12" with the preferred text and one "34".
std::vector<TransferEntry> TransferMenuEntries(const std::wstring& ownNumber, const mdl::ContactInfo* record,
                                               bool withMobile, const std::wstring& preferredText,
                                               const std::wstring& voicemailText) {
  std::vector<TransferEntry> entries;
  if (!ownNumber.empty()) entries.push_back({kTransferToPreferredId, ownNumber + preferredText, ownNumber});
  int next = kFirstTransferNumberId;
  const auto add = [&](const std::wstring& number) {
    // Once the range of ids is used up, further numbers are left out.
    if (number.empty() || next > kLastTransferNumberId) return;
    for (const TransferEntry& entry : entries) {
      // The second comparison catches the own number, whose label carries the preferred text.
      // Numbers are compared as text, so the same number written differently appears twice.
      if (entry.label == number || entry.label == number + preferredText) return;
    }
    // The id advances only for a number that is really added, so the ids have no gaps.
    entries.push_back({next++, number, number});
  };
  if (record) {
    add(record->preferredNumber);
    for (const auto& number : record->workNumbers) add(number.number);
    for (const auto& number : record->homeNumbers) add(number.number);
    if (withMobile) {
      for (const auto& number : record->mobileNumbers) add(number.number);
    }
    for (const auto& number : record->otherNumbers) add(number.number);
  }
  if (!voicemailText.empty()) entries.push_back({kTransferToVoicemailId, voicemailText, std::wstring()});
  return entries;
}

// The comparison is exact, so an empty host or another spelling counts as having voicemail.
bool HasVoicemail(const std::wstring& host) { return host != L"internal" && host != L"fnr"; }

}  // namespace gui::contact_rules
