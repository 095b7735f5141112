#pragma once
// The entries of the communication history as the server's
// communication-log API lists them, shared by the history service, its
// views and the media player.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace mdl {

class SubscribingIndividualContact;

namespace commhist {

// The kind of an entry; the server's texts are ItemTypeText's.
enum ItemType : std::int32_t {
  // An entry whose "itemType" the reader did not know.
  ITEM_TYPE_UNSET = -1,
  INCOMING_CALL = 0,
  OUTGOING_CALL = 1,
  MISSED_CALL = 2,
  VOICEMAIL = 3,
  FAX = 4,
  RECORDING = 5,
  IM = 6,
};
inline constexpr int kItemTypeCount = 7;

// "INCOMING_CALL" ... "IM"; empty for ITEM_TYPE_UNSET.
std::wstring ItemTypeText(ItemType type);
// Voicemail, fax and recording entries carry a file and name their call.
inline bool HasMedia(ItemType type) { return type == VOICEMAIL || type == FAX || type == RECORDING; }

struct HistoryItem {
  // A voicemail, fax or recording entry names this one as its call.
  bool linked = false;
  // Seconds.
  std::int32_t duration = 0;
  bool isSeen = false;
  bool isPlayed = false;
  // The server's id; 0: none (such entries are dropped).
  std::int64_t itemId = 0;
  // For a voicemail, fax or recording: the call's itemId.
  std::int64_t callItemId = 0;
  ItemType itemType = ITEM_TYPE_UNSET;
  // Local time; not-a-date-time when the server gave none.
  boost::posix_time::ptime startTime;
  // The media file (voicemail, fax, recording).
  std::wstring url;
  std::wstring click2CallUrl;
  // The remote party.
  std::wstring contactId;
  std::wstring displayName;
  std::wstring number;
  std::wstring destination;
  // The entries linked to this one, both ways (a call and its media).
  std::vector<boost::weak_ptr<HistoryItem>> relatedItems;
  // The remote party watched (presence, and dialogs once asked for), made
  // by the history service on request; shared with the other entries and
  // views of that party.
  boost::shared_ptr<SubscribingIndividualContact> subscribingContact;
};

typedef boost::shared_ptr<HistoryItem> HistoryItemPtr;
typedef std::list<HistoryItemPtr> HistoryItemList;
// What the views are handed: one allocation for any number of entries.
typedef std::vector<HistoryItemPtr> HistoryItems;

// One listing of the server.
struct HistoryDocument {
  // The client drops what it holds that the listing does not name.
  bool flushCache = false;
  std::wstring generatedAt;
  std::int32_t hintCount = 0;
  HistoryItemList historyItems;
};

}  // namespace commhist
}  // namespace mdl
