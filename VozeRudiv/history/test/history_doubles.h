/*
 * Stands in for the engine services and the sound output, so that tests can drive the history code
 * without a server or a sound device. Requests are recorded in public members and mostly answered
 * with success at once, but they cause no follow-up by themselves. The test plays the server's
 * part by calling helpers such as Answer, Remove, Add or Downloaded, which change the held data
 * first and then raise the signal. A slot that queries the double from inside a signal therefore
 * sees the new state.
 */
#pragma once
// Doubles of the services the history windows follow: the history with
// the entries the test puts there, the call log, the file cache in a
// folder, the message-waiting counts, a media control that only counts,
// and a call manager that keeps the addresses it was asked to call.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/commhistory/comm_history_manager.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/eventlog/ievent_log_manager.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "history/media_player.h"
#include "support/doubles/call_manager_double.h"

namespace historytest {

namespace ch = mdl::commhist;

// Builds an entry that no history holds yet; pass it to Answer, or put it in held directly when no
// signal is wanted. The default start is evaluated anew at each call, so it is the local time of
// that call, in whole seconds.
inline ch::HistoryItemPtr Entry(std::int64_t id, ch::ItemType type, const std::wstring& name = L"Anna Smith",
                                const std::wstring& number = L"1234",
                                boost::posix_time::ptime start = boost::posix_time::second_clock::local_time()) {
  auto item = boost::make_shared<ch::HistoryItem>();
  item->itemId = id;
  item->itemType = type;
  item->displayName = name;
  item->number = number;
  item->startTime = start;
  return item;
}

// The history as the manager reports it: what the test holds there, by the
// manager's own filter rule; every request kept.
class HistoryDouble : public mdl::ICommHistoryManager {
 public:
  // Returns the first record with the id, or null. MediaPlayer relies on this after a removal: a
  // record still found means that the entry was replaced, and playback goes on.
  ch::HistoryItemPtr GetHistoryItem(std::int64_t id) override {
    for (const auto& item : held) {
      if (item->itemId == id) return item;
    }
    return nullptr;
  }
  bool IsDownloading(std::int64_t id) override { return downloading.count(id) != 0; }
  // Hands back the contact the test stored in the entry, so item must not be null; the contact
  // itself may be.
  boost::shared_ptr<mdl::SubscribingIndividualContact> CreateSubscription(const ch::HistoryItemPtr& item) override {
    return item->subscribingContact;
  }
  ItemDataSignal::Connection ConnectOnItemDataDownloaded(const ItemDataSignal::Slot& slot) override {
    return data.Connect(slot);
  }
  // The request stays open until the test calls Downloaded. Asking twice for one id leaves two
  // records in downloads but one in the downloading set, so repeated requests can be counted.
  void DownloadItemData(const ch::HistoryItemPtr& item) override {
    downloads.push_back(item->itemId);
    downloading.insert(item->itemId);
  }
  ch::HistoryItems GetHistoryItems() override {
    ch::HistoryItems shown;
    for (const auto& item : held) {
      // Uses the real manager's static rule rather than a copy of it, so the tests follow any
      // change to what a filter lets through.
      if (mdl::CommHistoryManager::InFilter(filter, item->itemType)) shown.push_back(item);
    }
    return shown;
  }
  std::size_t GetFilteredCount() override { return GetHistoryItems().size(); }
  std::size_t GetTotalCount() override { return held.size(); }
  std::int64_t GetLastItemId() override {
    // The highest id, not the latest added: ids 7 and 3 give 7, and an empty history gives 0.
    std::int64_t last = 0;
    for (const auto& item : held) last = std::max(last, item->itemId);
    return last;
  }
  void ClearCache() override {
    // Empties the history without raising updated; a test that wants listeners to hear of it has
    // to raise the signal itself.
    held.clear();
    ++clears;
  }
  // Takes effect at once for GetHistoryItems, but neither reports the entries nor refreshes; the
  // refresh flag is just kept for the test to check.
  void SetFilter(FilterState f, bool refresh) override {
    filters.push_back({f, refresh});
    filter = f;
  }
  FilterState GetFilter() override { return filter; }
  bool Refresh(const std::int64_t& since) override {
    refreshes.push_back(since);
    return true;
  }
  // Counts the request and leaves isSeen of the entries alone. MarkAsPlayed likewise leaves
  // isPlayed alone, so a test sets these flags itself and calls Change.
  bool MarkAllAsSeen() override {
    ++seen;
    return true;
  }
  void MarkAsPlayed(const std::int64_t& id) override { played.push_back(id); }
  // Deletion is recorded, not carried out: the entries stay in held until the test calls Remove. A
  // set iterates in ascending order, so ids 9 and 4 are appended as 4, 9, to the same list that
  // ClearItem uses.
  void ClearItems(std::set<std::int64_t> ids) override { deleted.insert(deleted.end(), ids.begin(), ids.end()); }
  bool ClearAll() override {
    // Keeps the filter in force at the time of the call, which tells the test what the user was
    // looking at when clearing.
    clearAlls.push_back(filter);
    return true;
  }
  void ClearItem(const std::int64_t& id) override { deleted.push_back(id); }
  ItemsUpdatedSignal::Connection ConnectOnHistoryItemsUpdated(const ItemsUpdatedSignal::Slot& slot) override {
    return updated.Connect(slot);
  }
  ActionErrorSignal::Connection ConnectOnActionError(const ActionErrorSignal::Slot& slot) override {
    return errors.Connect(slot);
  }

  // The server's answer with new entries: held, and the filter's reported.
  void Answer(const ch::HistoryItems& added) {
    // New entries are held whatever their kind, but only those the filter lets through are
    // reported. The signal is raised even when that leaves the list empty.
    ch::HistoryItems shown;
    for (const auto& item : added) {
      held.push_back(item);
      if (mdl::CommHistoryManager::InFilter(filter, item->itemType)) shown.push_back(item);
    }
    updated(shown, {}, {});
  }
  void Remove(std::int64_t id) {
    // Looked up before erasing, as the signal needs the record; the id must be held, or the signal
    // carries a null entry. The erase compares pointers, so a second record with the same id
    // stays, which is how a test can imitate a replaced entry.
    const ch::HistoryItemPtr item = GetHistoryItem(id);
    held.erase(std::remove(held.begin(), held.end(), item), held.end());
    updated({}, {item}, {});
  }
  // Announces a change the test has already made to the record. The filter is not applied here.
  void Change(const ch::HistoryItemPtr& item) { updated({}, {}, {item}); }
  void Downloaded(std::int64_t id, long status) {
    // Taken out before the signal, so a listener asking IsDownloading while it handles the result
    // gets false. The status is passed on as given.
    downloading.erase(id);
    data(GetHistoryItem(id), 0, status);
  }

  std::vector<ch::HistoryItemPtr> held;
  FilterState filter = FilterLog;
  std::vector<std::pair<FilterState, bool>> filters;
  std::vector<std::int64_t> refreshes;
  std::vector<std::int64_t> played;
  std::vector<std::int64_t> deleted;
  std::vector<FilterState> clearAlls;
  std::vector<std::int64_t> downloads;
  std::set<std::int64_t> downloading;
  int seen = 0;
  int clears = 0;
  ItemsUpdatedSignal updated;
  ActionErrorSignal errors;
  ItemDataSignal data;
};

// The call log with the events the test gives; updates are kept.
class EventLogDouble : public mdl::IEventLogManager {
 public:
  EventsSignal::Connection ConnectOnEventsAdded(const EventsSignal::Slot& slot) override { return added.Connect(slot); }
  EventsSignal::Connection ConnectOnEventsRemoved(const EventsSignal::Slot& slot) override {
    return removed.Connect(slot);
  }
  std::size_t GetEventCount() override { return events.size(); }
  mdl::LogEventList GetEvents() override { return events; }
  // Records the kind and brings no events; the test supplies them afterwards with Add.
  bool Update(int kind) override {
    updates.push_back(kind);
    return true;
  }
  void Add(const mdl::LogEventList& more) {
    events.insert(events.end(), more.begin(), more.end());
    added(more);
  }
  void Drop(const mdl::LogEventList& gone) {
    // Removes by equality. Pass a list other than events itself, since the loop would otherwise
    // walk the list it is erasing from; GetEvents returns a copy that will do.
    for (const auto& event : gone) events.remove(event);
    removed(gone);
  }

  mdl::LogEventList events;
  std::vector<int> updates;
  EventsSignal added;
  EventsSignal removed;
};

// The file cache in a folder of the test's.
class CacheDouble : public mdl::IVcardCache {
 public:
  explicit CacheDouble(boost::filesystem::path folder) : folder_(std::move(folder)) {}
  bool WriteVoicemail(std::int64_t id, const std::string& data) override { return Write(Voicemail(id), data); }
  // Looks at the disk on each call, so a file the test puts in the folder by hand counts too.
  // MediaPlayer refuses to play an entry until this is true.
  bool HasVoicemail(std::int64_t id) const override { return boost::filesystem::exists(Voicemail(id)); }
  std::wstring GetVoicemailPath(std::int64_t id) const override { return brisol::Utf8ToWide(Voicemail(id).string()); }
  bool WriteFax(std::int64_t id, const std::string& data) override { return Write(Fax(id), data); }
  bool HasFax(std::int64_t id) const override { return boost::filesystem::exists(Fax(id)); }
  std::wstring GetFaxPath(std::int64_t id) const override { return brisol::Utf8ToWide(Fax(id).string()); }
  // No cards: the history's windows keep none.
  std::string ReadVcard(const std::wstring&, const std::wstring&) override { return std::string(); }
  void WriteVcard(const std::wstring&, const std::wstring&, const std::string&) override {}
  std::string ReadImage(const std::wstring&, const std::wstring&) override { return std::string(); }
  void WriteImage(const std::wstring&, const std::wstring&, const std::string&) override {}
  void DropVcard(const std::wstring&) override {}
  void FlushExpiredCache() override {}
  void StartFlushTimer() override {}

 private:
  // Id 7 gives "7_voicemail.wav" here and "7_fax.pdf" below, so a voicemail and a fax with one id
  // do not overwrite each other.
  boost::filesystem::path Voicemail(std::int64_t id) const { return folder_ / (std::to_string(id) + "_voicemail.wav"); }
  boost::filesystem::path Fax(std::int64_t id) const { return folder_ / (std::to_string(id) + "_fax.pdf"); }
  static bool Write(const boost::filesystem::path& path, const std::string& data) {
    // Replaces an older file of that name. The folder must exist already: the stream creates none,
    // and the write then returns false.
    std::ofstream out(path.string(), std::ios::binary);
    out << data;
    return static_cast<bool>(out);
  }
  boost::filesystem::path folder_;
};

// Only the count of new missed calls can be set; the other counts are written as 0. Setting
// newMissed raises nothing, so call FireMessagesChanged afterwards.
struct MwiDouble : mdl::IMwiManager {
  MessagesSignal::Connection ConnectOnMessagesChanged(const MessagesSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  MessagesSignal::Connection ConnectOnMessagesTerminated(const MessagesSignal::Slot& slot) override {
    return terminated.Connect(slot);
  }
  void GetVoiceMessages(std::int32_t& n, std::int32_t& o) const override { n = 0, o = 0; }
  void GetFaxMessages(std::int32_t& n, std::int32_t& o) const override { n = 0, o = 0; }
  void GetMissedCallsMessages(std::int32_t& n, std::int32_t& o) const override { n = newMissed, o = 0; }
  void GetCallRecordingMessages(std::int32_t& n, std::int32_t& o) const override { n = 0, o = 0; }
  void FireMessagesChanged() override { changed(); }
  std::int32_t newMissed = 0;
  MessagesSignal changed;
  MessagesSignal terminated;
};

// A media control that plays nothing: it keeps what it was told and
// reports the state, position and length the test sets.
struct MediaControlDouble : gui::IMediaControl {
  // Lives outside the control because MediaPlayer takes ownership of the control; the test keeps
  // the Log to steer and inspect it. It must outlive the control, which holds a reference.
  struct Log {
    std::vector<std::wstring> loads;
    std::vector<std::string> calls;
    LoadResult loadResult = Loaded;
    bool available = true;
    // Does not advance by itself. Setting it to length and playing the current entry again should
    // leave "seek 0" and then "play" in calls.
    std::int64_t position = 0;
    std::int64_t length = 90000;
    State state = Stopped;
    std::function<void()> end;
  };
  explicit MediaControlDouble(Log& log) : log(log) {}
  bool IsAvailable() const override { return log.available; }
  // Opens nothing, so the path need not name a sound file. State and position are reset even when
  // loadResult is a failure.
  LoadResult Load(const std::wstring& path) override {
    log.loads.push_back(path);
    log.state = Stopped;
    log.position = 0;
    return log.loadResult;
  }
  bool Play() override {
    log.calls.push_back("play");
    log.state = Playing;
    return true;
  }
  bool Pause() override {
    log.calls.push_back("pause");
    log.state = Paused;
    return true;
  }
  bool Stop() override {
    log.calls.push_back("stop");
    log.state = Stopped;
    log.position = 0;
    return true;
  }
  bool Seek(std::int64_t ms) override {
    log.calls.push_back("seek " + std::to_string(ms));
    log.position = ms;
    return true;
  }
  std::int64_t Tell() const override { return log.position; }
  std::int64_t Length() const override { return log.length; }
  State GetState() const override { return log.state; }
  // The test calls log.end() to imitate a sound that has finished. MediaPlayer's destructor
  // empties it, and calling an empty std::function throws, so use it only while the player lives.
  void SetEndHandler(std::function<void()> handler) override { log.end = std::move(handler); }
  Log& log;
};

// Keeps the address of every call it is asked to place.
struct DialDouble : doubles::CallManagerDouble {
  // Returns a null channel, so code under test has to cope with a call that yields none. The
  // address is kept as text, in the form its stream operator writes.
  boost::shared_ptr<mdl::ILocalCallChannel> Create(const resip::NameAddr& target) override {
    ++creates;
    std::ostringstream text;
    text << target;
    targets.push_back(text.str());
    return {};
  }
  std::vector<std::string> targets;
};

}  // namespace historytest
