#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

namespace mdl {
struct ContactInfo;
class Presentity;
class RemoteListContact;
}  // namespace mdl

namespace gui::contact_rules {

// The groups of the contact list, in display order.
enum Group { kDirectEntry = 0, kServerHeading = 1, kServerContact = 2, kLocalHeading = 3, kLocalContact = 4 };

// Names ordered as the user reads them: case folded for the first 256
// characters, ties broken by the ordinal order ("Anna" before "anna").
bool NameLess(const std::wstring& a, const std::wstring& b);

// "/general/max-favourites-size" as a number: digits from the start (a
// sign allowed), anything unreadable or overflowing 40. Below 1 there is
// no limit.
int MaxFavourites(const std::wstring& setting);

// The server's entries the list shows: with a limit, the first `max` by
// display name; without one, all of them in their order.
std::vector<boost::shared_ptr<mdl::RemoteListContact>> ShownServerContacts(
    const std::vector<boost::shared_ptr<mdl::RemoteListContact>>& all, int max);

// The heading's texts: a server search names its matches "Contacts", the
// list itself is the "Favourites"; an empty group says so.
std::wstring ServerHeadingCaption(const std::wstring& query);
// The desktop store's heading: "%1% Search Result" with the store's name.
std::wstring LocalHeadingCaption(const std::wstring& store);
std::wstring NoResultText(const std::wstring& query);
// Signed out, the list has nothing to show and says why.
std::wstring NotSignedInText();
// A search the server never answered, not even asked again.
std::wstring FailedSearchText(const std::wstring& query);

// Whether a record's e-mail address may go into the list's e-mail: one
// with an "@" and nothing that would add recipients or headers to the
// message ("a@b?bcc=c", "a@b,c@d", blanks).
bool IsPlainEmailAddress(const std::wstring& address);

// The messages about a call a colleague may be sent: an SMS while the
// service runs and their presence says their phone takes SMS, an e-mail
// once their record has a plain address. Either may be null (not known
// yet: no such message).
struct AboutCallMessages {
  bool sms = false;
  bool email = false;
};
AboutCallMessages AboutCallMessagesTo(bool smsService, const mdl::Presentity* presentity,
                                      const mdl::ContactInfo* record);
// The row's calendar button: busy now, busy within the threshold, or none,
// and when to decide again.
struct CalendarLook {
  enum Kind { kHidden = 0, kBusy = 1, kSoonBusy = 2 };
  Kind kind = kHidden;
  // Milliseconds until the look changes by itself; none: it does not.
  std::optional<std::int64_t> recheckMs;
};
// The busy threshold in seconds: 600 at least.
int BusyThreshold(int configured);
// From the presence's calendar event (start "YYYY-MM-DDTHH:MM:SS[.mmm]Z",
// its free/busy text) when there is one, else from the Exchange state (1
// busy, 2 soon busy). A start that does not read shows nothing.
CalendarLook DecideCalendar(const std::optional<std::pair<std::wstring, std::wstring>>& event, int exchangeState,
                            const boost::posix_time::ptime& now, int thresholdSeconds);
// The soon-busy tooltip's text.
std::wstring SoonBusyText(int thresholdSeconds);

// One entry of a row's "Transfer to here" menu: its menu id, its label and
// the number the waiting call goes to (empty for the voicemail entry).
struct TransferEntry {
  int id = 0;
  std::wstring label;
  std::wstring number;
  bool operator==(const TransferEntry&) const = default;
};
inline constexpr int kTransferToVoicemailId = 1000;
inline constexpr int kTransferToPreferredId = 1001;
inline constexpr int kFirstTransferNumberId = 1002;
inline constexpr int kLastTransferNumberId = 1021;
// The menu: the contact's own number marked " (Preferred)" (`preferredText`
// is that translated mark), the record's preferred, business, home, mobile
// (only for the user's own contacts) and other numbers, each once, and last
// the voicemail entry (`voicemailText`, empty: none). At most the ids up to
// kLastTransferNumberId.
std::vector<TransferEntry> TransferMenuEntries(const std::wstring& ownNumber, const mdl::ContactInfo* record,
                                               bool withMobile, const std::wstring& preferredText,
                                               const std::wstring& voicemailText);
// Whether the voicemail entry may be offered for a contact at `host`: the
// server's internal and forwarding parties have no voicemail.
bool HasVoicemail(const std::wstring& host);

}  // namespace gui::contact_rules
