#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/commhistory/history_item.h"
#include "engine/contact/contact_info.h"
#include "history/history_services.h"
#include "ui/call_device/call_device_look.h"
#include "ui/lists/virtual_list_window.h"

namespace mdl {
class IOneShotTimer;
class LiveAidItem;
}  // namespace mdl

namespace gui {

class CallerLookup;
class CommHistoryListItem;
class HistoryParties;
class IMediaPlayer;
struct CommHistoryRow;

// The signed-in user's communication history as the history manager holds
// it for its current filter: one row per entry, newest (highest item id)
// first. The rows are models kept by item id; windows exist only for the
// rows in view (a virtual list), so ten thousand entries cost ten thousand
// small records, not ten thousand row windows. The list follows each
// manager signal once and tells the rows concerned by item id. While shown
// it polls the manager every "call-log-refresh" milliseconds (at least
// 1000), shows the filter's placeholder while empty, reports a refused log
// or a failed delete as a closable notice, and looks the numbers of entries
// without a name up in the local contacts, one at a time. GUI thread.
class CommHistoryListWindow : public VirtualListWindow, private IVirtualListSource {
 public:
  using Key = VirtualListWindow::Key;
  using Row = VirtualListWindow::Row;
  // The shortest poll interval: a configuration of 0 or less polled every
  // 10 ms before.
  static constexpr int kMinimumRefreshMs = 1000;
  static constexpr int kDefaultRefreshMs = 10000;

  CommHistoryListWindow(wxWindow* parent, HistoryServices services, boost::shared_ptr<IMediaPlayer> player,
                        wxWindowID id = wxID_ANY, const wxString& name = "CommHistoryListWindow");
  ~CommHistoryListWindow() override;

  // The panel was shown: the manager is asked for all entries, the entries it
  // holds show at once, polling starts.
  void OnActivated();
  // The panel was hidden: polling stops, the rows go (the manager forgets its
  // entries too), and with `markSeen` the entries of the filter are marked seen.
  void OnDeactivated(bool markSeen);
  bool IsActive() const { return active_; }
  // Gives the keyboard focus to the first row.
  void OnTextKeyDown();
  // Shows only the entries whose name or number holds each word at a word's
  // start (no words: all of them), as the event log's search does.
  void Search(const std::vector<std::wstring>& words);

  // The contact found before for the number, or nothing.
  std::map<std::wstring, mdl::ContactInfo> GetLocalName(const std::wstring& number) const;

  // What the rows reach.
  const HistoryServices& Services() const { return services_; }
  const boost::shared_ptr<IMediaPlayer>& Player() const { return player_; }
  CommHistoryRow* FindRow(std::int64_t itemId) const;
  void ForEachRow(const std::function<void(CommHistoryRow&)>& visit);
  // The entries' parties: presence, their states, the contact buttons.
  HistoryParties& Parties() { return *parties_; }
  // The row window showing the entry, while it is in view.
  CommHistoryListItem* FindRowWindow(std::int64_t itemId) const;
  // The entries shown, in display order.
  std::vector<mdl::commhist::HistoryItemPtr> GetShownItems() const;
  mdl::LiveAidItem& ErrorNotice() { return *errorNotice_; }
  // For the figures: time spent in the last full update, seconds.
  double LastUpdateSeconds() const { return lastUpdateSeconds_; }

  // Rows ask: a download of their entry's media, answered through the
  // manager's one signal (the list tells the row of its own entry only).
  void Download(CommHistoryRow& row);
  // Hands the entry's downloaded fax to the desktop's viewer.
  void OpenFax(const CommHistoryRow& row);
  // The device calls are made with, as the dial buttons show it.
  const CallDeviceLook& CallDevice() const { return callDevice_; }

 private:
  void UpdateCallDevice();
  ListItem* CreateRow(VirtualListWindow& list, int kind) override;
  void BindRow(ListItem& row, Key key) override;
  void UnbindRow(ListItem& row, Key key) override;

  void OnHistoryItemsUpdated(const mdl::commhist::HistoryItems& added, const mdl::commhist::HistoryItems& removed,
                             const mdl::commhist::HistoryItems& updated);
  void AddRows(const mdl::commhist::HistoryItems& added);
  void RemoveRows(const mdl::commhist::HistoryItems& removed);
  void UpdateRows(const mdl::commhist::HistoryItems& updated);
  // Makes the row model of an entry (none for a linked call under filter 1).
  bool MakeRow(const mdl::commhist::HistoryItemPtr& item);
  // The display order of the rows the search words let through.
  void ApplyOrder();
  bool Matches(const CommHistoryRow& row) const;
  void OnHistoryItemsChanged();
  void UpdateEmptyListText();
  void ClearEmptyListText();
  void StartRefreshTimer();
  void OnRefreshTimer();
  void OnActionError(int action, long code);
  void OnUserAccountEvent(int kind);
  void OnPlayerStateChanged(const mdl::commhist::HistoryItemPtr& item);
  void OnDataDownloaded(const mdl::commhist::HistoryItemPtr& item, int code, long status);
  void OnDayChanged();
  void StartDayTimer();
  void Keep(const boost::shared_ptr<boost::signals2::scoped_connection>& connection);

  HistoryServices services_;
  boost::shared_ptr<IMediaPlayer> player_;
  // Before the lookup, which uses it.
  std::unique_ptr<mdl::IContactSearch> ownContactSearch_;
  std::unique_ptr<CallerLookup> lookup_;
  std::unordered_map<std::int64_t, std::unique_ptr<CommHistoryRow>> rows_;
  // Item ids, highest first: the display order.
  std::vector<std::int64_t> order_;
  std::vector<std::wstring> words_;
  std::unique_ptr<mdl::IOneShotTimer> refreshTimer_;
  std::unique_ptr<mdl::IOneShotTimer> pendingRebuild_;
  std::unique_ptr<mdl::IOneShotTimer> dayTimer_;
  std::unique_ptr<mdl::LiveAidItem> errorNotice_;
  bool active_ = false;
  long lastError_ = 0;
  // The entry the player reported last, so that its row learns it stopped.
  std::int64_t lastPlayerItem_ = 0;
  double lastUpdateSeconds_ = 0;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
  boost::signals2::scoped_connection keyDown_;
  // Last: its signals reach the rows above.
  std::unique_ptr<HistoryParties> parties_;
  CallDeviceLook callDevice_;
};

}  // namespace gui
