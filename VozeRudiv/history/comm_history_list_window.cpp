/*
 * Keeps the history list in step with the history manager. Entries become row models in rows_,
 * keyed by item id, and pooled windows are bound to those models as they scroll into view. The
 * manager's changes go through OnHistoryItemsUpdated, which alters the models and then has
 * ApplyOrder filter and sort them into the keys the virtual list shows. Models are made only
 * between OnActivated and OnDeactivated, and polling runs on a one-shot timer that each update or
 * error starts again. Player, transfer, device and settings events leave the models alone and only
 * redraw rows in view.
 */
#include "history/comm_history_list_window.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/call_list/caller_lookup.h"
#include "engine/account/iuser_account.h"
#include "engine/account/user_account_event.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/iapp_state_manager.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "history/comm_history_list_item.h"
#include "history/comm_history_row.h"
#include "history/history_notice.h"
#include "history/history_parties.h"
#include "history/history_support.h"
#include "history/history_texts.h"
#include "history/media_player.h"
#include "platform/platform_utils.h"
#include "ui/base/imain_view.h"
#include "ui/controls/window_freeze_locker.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

using history::Picture;
using history::TimersOf;

namespace {

// All rows are of one kind, which is why CreateRow ignores its kind argument.
constexpr int kRowKind = 0;
// A first fill asked for "at once", as the timers run it (after 10 ms).
constexpr unsigned kRebuildDelayMs = 10;

// The steady clock keeps the measured time right when the system clock is set meanwhile.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fax opens as what its bytes are: the cache names it ".pdf", but a
// server may send TIFF, which the desktop (guessing from the name) would
// hand to the PDF viewer. A TIFF gets a ".tif" copy beside it.
std::wstring FaxFileToOpen(const std::wstring& path) {
  char magic[4] = {};
  std::ifstream in(brisol::WideToUtf8(path), std::ios::binary);
  // A missing file or one under four bytes gives a gcount below 4, counts as no TIFF and is
  // returned under its own path.
  in.read(magic, 4);
  // TIFF starts with its byte order and the number 42 ('*'): "II*\0" is little-endian, "MM\0*"
  // big-endian.
  const bool tiff = in.gcount() == 4 && ((magic[0] == 'I' && magic[1] == 'I' && magic[2] == '*' && magic[3] == 0) ||
                                         (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == '*'));
  if (!tiff) return path;
  boost::filesystem::path tif(brisol::WideToUtf8(path));
  // Only the extension changes: "12.pdf" gives "12.tif" in the same folder.
  tif.replace_extension(".tif");
  boost::system::error_code error;
  // Overwriting lets the same fax be opened again when its copy already exists. The error_code
  // form reports a failure here instead of throwing.
  boost::filesystem::copy_file(boost::filesystem::path(brisol::WideToUtf8(path)), tif,
                               boost::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    BLOG_WARNING(brisol::log_channel::gui) << L"The fax could not be named as a TIFF file: "
                                           << brisol::Utf8ToWide(error.message());
    // Without the copy the fax is still offered under its cached name.
    return path;
  }
  return brisol::Utf8ToWide(tif.string());
}

}  // namespace

// The initialisers after services_ read the member, because the parameter has been moved from by
// then. The lookup uses the contact search it is given, or else the window's own, which it gets as
// a bare pointer.
CommHistoryListWindow::CommHistoryListWindow(wxWindow* parent, HistoryServices services,
                                             boost::shared_ptr<IMediaPlayer> player, wxWindowID id,
                                             const wxString& name)
    : VirtualListWindow(parent, *this, id, wxDefaultPosition, wxDefaultSize, 0, name),
      services_(std::move(services)),
      player_(std::move(player)),
      ownContactSearch_(OwnContactSearch(services_)),
      lookup_(std::make_unique<CallerLookup>(
          services_.contactSearch ? services_.contactSearch : ownContactSearch_.get(), TimersOf(services_))),
      errorNotice_(std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0)) {
  SetZebraMode(true);
  parties_ = std::make_unique<HistoryParties>(*this);
  if (IMainView* view = services_.mainView) SetLeaveUpward([view] { view->FocusDialField(); });
  // The handlers below capture this, so their connections go through Keep and end with the window.
  // Each service may be null, and its events are then simply not followed.
  if (mdl::ICommHistoryManager* history = services_.history) {
    Keep(history->ConnectOnHistoryItemsUpdated(
        [this](const auto& added, const auto& removed, const auto& updated) {
          OnHistoryItemsUpdated(added, removed, updated);
        }));
    Keep(history->ConnectOnActionError(
        [this](mdl::ICommHistoryManager::Action action, long code) { OnActionError(action, code); }));
    Keep(history->ConnectOnItemDataDownloaded(
        [this](const mdl::commhist::HistoryItemPtr& item, int code, long status) { OnDataDownloaded(item, code, status); }));
  }
  if (services_.account) {
    Keep(services_.account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) {
      if (event) OnUserAccountEvent(event->kind);
    }));
  }
  // What every row shows the same way: one connection each, every row in
  // view shown again.
  const auto refreshAll = [this] { RefreshVisibleRows(); };
  if (services_.remoteSettingsManager) {
    Keep(services_.remoteSettingsManager->ConnectSettingsChanged(
        [this, refreshAll](const mdl::IRemoteSettings&, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction*) {
          refreshAll();
          UpdateCallDevice();
        }));
  }
  // The dial buttons follow the device the user calls with.
  if (services_.settings) {
    for (const wchar_t* key : {L"/advanced-call-options/answer-place-type", L"/advanced-call-options/device-info-device-id"}) {
      Keep(services_.settings->ConnectOnChanged(key, [this] { UpdateCallDevice(); }));
    }
  }
  if (services_.ctiDevices) Keep(services_.ctiDevices->ConnectOnDeviceInfoUpdated([this] { UpdateCallDevice(); }));
  // A first look, worked out without account or device data, gives UpdateCallDevice something to
  // compare with. It then redraws only if the real look differs.
  callDevice_ = LookOfCallDevice(services_.settings, false, nullptr);
  UpdateCallDevice();
  if (services_.appState) {
    Keep(services_.appState->ConnectOnTransferStart(refreshAll));
    Keep(services_.appState->ConnectOnTransferProgress(refreshAll));
    Keep(services_.appState->ConnectOnTransferFinished(refreshAll));
  }
  if (services_.messageWaiting) Keep(services_.messageWaiting->ConnectOnMessagesChanged(refreshAll));
  if (player_) {
    Keep(player_->ConnectStateChanged([this](const mdl::commhist::HistoryItemPtr& item) { OnPlayerStateChanged(item); }));
  }
  StartDayTimer();
}

// Works out the picture and label of the device calls are made with. Several settings and device
// events lead here, so an unchanged look returns early and costs no redraw.
void CommHistoryListWindow::UpdateCallDevice() {
  const auto remote = services_.account ? services_.account->GetRemoteSettings() : nullptr;
  // Without remote settings the flag is false, as if the feature were switched off.
  CallDeviceLook look = LookOfCallDevice(services_.settings, remote && remote->IsCtiv5Enabled(), services_.ctiDevices);
  if (look == callDevice_) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Dial buttons call using " << look.label;
  callDevice_ = std::move(look);
  WindowFreezeLocker freeze(this);
  RefreshVisibleRows();
}

// Parties, connections and timers all refer back to this window, so they are dropped here, while
// the other members and the base class still exist.
CommHistoryListWindow::~CommHistoryListWindow() {
  parties_.reset();
  connections_.clear();
  dayTimer_.reset();
  pendingRebuild_.reset();
  refreshTimer_.reset();
}

// A scoped_connection disconnects when its last owner lets go, so holding it in connections_ ties
// the handler to the window's life.
void CommHistoryListWindow::Keep(const boost::shared_ptr<boost::signals2::scoped_connection>& connection) {
  connections_.push_back(connection);
}

ListItem* CommHistoryListWindow::CreateRow(VirtualListWindow&, int) { return new CommHistoryListItem(*this); }

void CommHistoryListWindow::BindRow(ListItem& row, Key key) {
  // Null when the entry has no model any more; the row window then shows nothing.
  CommHistoryRow* model = FindRow(static_cast<std::int64_t>(key));
  if (model && !model->watched) {
    // What a row needs to show, worked out once it is first seen rather
    // than for every entry listed: its destination, and its party watched.
    const boost::shared_ptr<mdl::IRemoteSettings> remote =
        services_.account ? services_.account->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    // Runs only while watched is false. UpdateRows clears that flag when a record is replaced, so
    // the new record is completed and its party watched again. Without remote settings the domain
    // is empty.
    model->item->destination = CompletedDestination(*model->item, remote ? remote->GetDomain(L"") : std::wstring());
    parties_->Watch(*model);
  }
  static_cast<CommHistoryListItem&>(row).ShowRow(model);
}

// The row window holds a bare pointer to its model, so it must let go of it when it leaves the
// key.
void CommHistoryListWindow::UnbindRow(ListItem& row, Key) { static_cast<CommHistoryListItem&>(row).ShowRow(nullptr); }

// The pointer is good only until the entry is erased from rows_, so look it up again by id after
// any update instead of keeping it.
CommHistoryRow* CommHistoryListWindow::FindRow(std::int64_t itemId) const {
  const auto it = rows_.find(itemId);
  return it == rows_.end() ? nullptr : it->second.get();
}

// Walks rows_ directly, so the visitor must not add or erase rows.
void CommHistoryListWindow::ForEachRow(const std::function<void(CommHistoryRow&)>& visit) {
  for (const auto& [id, row] : rows_) visit(*row);
}

// Callers must expect null: an entry can have a model without having a window in view.
CommHistoryListItem* CommHistoryListWindow::FindRowWindow(std::int64_t itemId) const {
  return static_cast<CommHistoryListItem*>(GetRowWindow(static_cast<Key>(itemId)));
}

std::vector<mdl::commhist::HistoryItemPtr> CommHistoryListWindow::GetShownItems() const {
  std::vector<mdl::commhist::HistoryItemPtr> items;
  items.reserve(order_.size());
  // at() throws for an id missing from rows_, so this relies on ApplyOrder having run after the
  // last change to the models.
  for (std::int64_t id : order_) items.push_back(rows_.at(id)->item);
  return items;
}

std::map<std::wstring, mdl::ContactInfo> CommHistoryListWindow::GetLocalName(const std::wstring& number) const {
  return lookup_->GetLocalName(number);
}

void CommHistoryListWindow::Search(const std::vector<std::wstring>& words) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Search with " << words.size() << L" words";
  // The same words again would give the same list, so the reordering is skipped. A search only
  // changes which models are shown; none are made or dropped.
  if (words == words_) return;
  words_ = words;
  ApplyOrder();
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Search shows " << order_.size() << L" of " << rows_.size();
}

bool CommHistoryListWindow::Matches(const CommHistoryRow& row) const {
  if (words_.empty()) return true;
  // By the name shown, the party's own name and its number, as one text: a
  // word that only ends one of them may not let the rest go unmatched.
  std::wstring text = row.label;
  // An entry without a name whose number 1001 was found locally as "Ann" has the label "Ann" and
  // the display name "1001". The text searched is then "Ann 1001 1001", and either word finds it.
  if (row.displayName != row.label) text += L" " + row.displayName;
  if (row.item && !row.item->number.empty()) text += L" " + row.item->number;
  return history::MatchesWords(text, words_);
}

// --- activation ------------------------------------------------------------

void CommHistoryListWindow::OnActivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle On Activated";
  // Set before the refresh, because AddRows, UpdateRows and StartRefreshTimer do nothing while it
  // is false.
  active_ = true;
  lastError_ = 0;
  mdl::ICommHistoryManager* history = services_.history;
  if (!history) return;
  if (services_.mainView) keyDown_ = services_.mainView->ConnectOnTextKeyDown([this] { OnTextKeyDown(); });
  history->Refresh(0);
  StartRefreshTimer();
  const mdl::commhist::HistoryItems held = history->GetHistoryItems();
  if (!held.empty()) {
    // Entries the manager already holds take the same path as newly reported ones. Running it from
    // a timer lets the activation return before the rows are built.
    pendingRebuild_ = TimersOf(services_).StartOneShot(kRebuildDelayMs, [this, held] {
      // The entries stay alive on this stack while the update cancels the
      // timer that runs it.
      const mdl::commhist::HistoryItems entries = held;
      OnHistoryItemsUpdated(entries, {}, {});
    });
  }
}

void CommHistoryListWindow::OnDeactivated(bool markSeen) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle On Deactivated";
  errorNotice_->ClearMembers();
  errorNotice_->Hide();
  // A panel hidden before it was ever shown (a tab added in the background)
  // has nothing to stop, and must not empty the manager another list uses.
  if (!active_) return;
  // Cleared before the manager's cache is emptied, so that an update arriving from then on makes
  // no rows and starts no polling.
  active_ = false;
  mdl::ICommHistoryManager* history = services_.history;
  // Has to come before ClearCache, while the manager still holds its entries.
  if (history && markSeen) history->MarkAllAsSeen();
  refreshTimer_.reset();
  pendingRebuild_.reset();
  // This connection lives only while the panel is active, so it is held apart from those in
  // connections_.
  keyDown_.disconnect();
  // The next activation lists the log afresh; the rows are models, so this
  // costs no windows.
  if (history) history->ClearCache();
  rows_.clear();
  parties_->Clear();
  // With no models left this hands the list an empty key set, so order_ stops naming erased
  // entries.
  ApplyOrder();
}

void CommHistoryListWindow::OnTextKeyDown() {
  // After the key's own handling, which moves the focus on from the dial
  // field.
  CallAfter([this] {
    // Looked up when the deferred call runs, as the rows in view may have changed since the key
    // was pressed. Rows that are gone or unbound by then leave the focus alone.
    const std::vector<ListItem*> shown = GetVisibleRowWindows();
    if (shown.empty()) return;
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set focus on index 0";
    if (const auto key = GetRowKey(*shown.front())) FocusRow(*key);
  });
}

// --- the manager's updates ---------------------------------------------------

bool CommHistoryListWindow::MakeRow(const mdl::commhist::HistoryItemPtr& item) {
  mdl::ICommHistoryManager* history = services_.history;
  // In the log filter a linked entry gets no row; under other filters it is listed. False tells
  // the caller that no row was made.
  if (!item || (history && history->GetFilter() == mdl::ICommHistoryManager::FilterLog && item->linked)) return false;
  auto row = std::make_unique<CommHistoryRow>(item);
  // The destination is completed when the row first shows (BindRow): a
  // SIP address parsed for each of thousands of entries held up the fill.
  row->displayName = item->displayName.empty() ? item->number : item->displayName;
  row->label = row->displayName;
  // Only entries with a number but no name are looked up. The local name is tried first, and the
  // reverse lookup, which answers through a callback, is the fallback.
  if (item->displayName.empty() && !item->number.empty()) {
    const auto found = lookup_->GetLocalName(item->number);
    if (!found.empty()) {
      row->label = found.begin()->second.displayName;
    } else {
      // Moving the row into rows_ below hands over the pointer and not the object, so this address
      // stays right for the callback.
      CommHistoryRow* model = row.get();
      const std::int64_t id = item->itemId;
      // The handle is stored in the very model the callback writes to, so erasing the row drops
      // the handle with it.
      model->lookup = lookup_->ReverseLookup(
          item->number, [this, model, id](const std::wstring& query, unsigned, const CallerLookup::Results& results) {
            BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle search local success for query " << query;
            if (results.empty()) return;
            model->label = results.begin()->second.displayName;
            // The name also goes into the entry itself, so download messages use it and a row made
            // again from the same record needs no new lookup. The local name found above changes
            // only the label.
            model->item->displayName = model->label;
            RefreshRow(static_cast<Key>(id));
          });
    }
  }
  rows_[item->itemId] = std::move(row);
  return true;
}

void CommHistoryListWindow::AddRows(const mdl::commhist::HistoryItems& added) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle HistoryItems Added: " << added.size();
  if (!active_) return;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& item : added) {
    if (!item) continue;
    // One row per entry: an entry listed again takes its row over.
    rows_.erase(item->itemId);
    // The old row is already gone, so an entry MakeRow turns down, such as one now linked in the
    // log, leaves the list.
    MakeRow(item);
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"===== Actual Create took " << SecondsSince(start);
}

// Works while inactive too, unlike adding and updating. Erasing an id without a row does nothing.
void CommHistoryListWindow::RemoveRows(const mdl::commhist::HistoryItems& removed) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle HistoryItems Removed: " << removed.size();
  for (const auto& item : removed) {
    if (item) rows_.erase(item->itemId);
  }
}

void CommHistoryListWindow::UpdateRows(const mdl::commhist::HistoryItems& updated) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle HistoryItems Updated: " << updated.size();
  if (!active_) return;
  mdl::ICommHistoryManager* history = services_.history;
  const bool log = history && history->GetFilter() == mdl::ICommHistoryManager::FilterLog;
  for (const auto& item : updated) {
    if (!item) continue;
    CommHistoryRow* row = FindRow(item->itemId);
    if (!row) {
      // A change can make an entry visible.
      MakeRow(item);
      continue;
    }
    // The reverse case: an entry that became linked loses its row in the log.
    if (log && item->linked) {
      rows_.erase(item->itemId);
      continue;
    }
    // Compares the pointers, not the contents. A record changed in place is already the one the
    // row holds and needs only the redraw below.
    if (row->item != item) {
      // Another record for the same entry: the row shows the new one.
      item->destination = row->item->destination.empty() ? item->destination : row->item->destination;
      // The old record's destination, if it had one, has to be carried over before this
      // assignment, which may release that record.
      row->item = item;
      // Its party is asked for again when the row shows.
      row->contact.reset();
      row->watched = false;
    }
    RefreshRow(static_cast<Key>(item->itemId));
  }
}

// Must follow every change to rows_ or to the search words. Entries are shown with the highest id
// first: with models 3, 7 and 9, of which 7 does not match, the list gets 9, 3.
void CommHistoryListWindow::ApplyOrder() {
  order_.clear();
  order_.reserve(rows_.size());
  for (const auto& [id, row] : rows_) {
    if (Matches(*row)) order_.push_back(id);
  }
  std::sort(order_.begin(), order_.end(), std::greater<std::int64_t>());
  std::vector<Row> rows;
  rows.reserve(order_.size());
  for (std::int64_t id : order_) rows.push_back({static_cast<Key>(id), kRowKind});
  SetRows(rows);
}

// The order of the steps matters. Removing first means an entry both removed and added stays
// listed, and adding before updating lets an update find the row just made. The models are sorted
// once, at the end.
void CommHistoryListWindow::OnHistoryItemsUpdated(const mdl::commhist::HistoryItems& added,
                                                  const mdl::commhist::HistoryItems& removed,
                                                  const mdl::commhist::HistoryItems& updated) {
  errorNotice_->Hide();
  // Cancels a first fill still waiting. This may be the very timer that is running this call,
  // which is why OnActivated copies the entries onto its stack.
  pendingRebuild_.reset();
  const auto start = std::chrono::steady_clock::now();
  {
    // The freeze lasts to the end of this block, so the removed, added and reordered rows and the
    // placeholder text appear in one repaint.
    WindowFreezeLocker freeze(this, true);
    RemoveRows(removed);
    BLOG_DEBUG(brisol::log_channel::gui) << L"===== It took to remove " << SecondsSince(start);
    AddRows(added);
    BLOG_DEBUG(brisol::log_channel::gui) << L"===== It took to add " << SecondsSince(start);
    UpdateRows(updated);
    BLOG_DEBUG(brisol::log_channel::gui) << L"===== It took to update " << SecondsSince(start);
    const auto add = std::chrono::steady_clock::now();
    ApplyOrder();
    BLOG_DEBUG(brisol::log_channel::gui) << L"===== Actual add took " << SecondsSince(add);
    OnHistoryItemsChanged();
  }
  lastUpdateSeconds_ = SecondsSince(start);
  // Starts the wait for the next poll afresh, counted from the end of this update.
  StartRefreshTimer();
}

void CommHistoryListWindow::OnHistoryItemsChanged() {
  const bool held = services_.history && services_.history->GetFilteredCount() != 0;
  // The placeholder needs all three: no error since the last update, nothing held by the manager
  // and no models. A search without hits leaves rows_ filled, so it does not claim the history is
  // empty.
  if (lastError_ != 0 || held || !rows_.empty()) {
    ClearEmptyListText();
  } else {
    UpdateEmptyListText();
  }
  // An error holds the placeholder back for one update only; the next empty one may show it.
  lastError_ = 0;
}

void CommHistoryListWindow::UpdateEmptyListText() {
  // Emptied first, so no old text stays when there is no manager to name the filter.
  SetEmptyText(wxString());
  if (services_.history) SetEmptyText(history::PlaceholderText(services_.history->GetFilter()));
}

void CommHistoryListWindow::ClearEmptyListText() { SetEmptyText(wxString()); }

// --- polling -----------------------------------------------------------------

void CommHistoryListWindow::StartRefreshTimer() {
  if (!active_) return;
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.account ? services_.account->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  int interval = remote ? remote->GetCallLogRefresh(kDefaultRefreshMs) : kDefaultRefreshMs;
  // Busy polling stays out: nothing or a nonsense value is the default, a
  // small one the shortest interval.
  if (interval <= 0) interval = kDefaultRefreshMs;
  // A configured 1 becomes kMinimumRefreshMs, while 0 or -5 has already become the default above.
  interval = std::max(interval, kMinimumRefreshMs);
  // Assigning replaces any timer still waiting, so at most one poll is pending.
  refreshTimer_ = TimersOf(services_).StartOneShot(static_cast<unsigned>(interval), [this] { OnRefreshTimer(); });
}

// Does not start the timer again itself. The answer does, through OnHistoryItemsUpdated or
// OnActionError, so a slow server is not polled again by this timer before it has replied.
void CommHistoryListWindow::OnRefreshTimer() {
  refreshTimer_.reset();
  if (services_.history) services_.history->Refresh(services_.history->GetLastItemId());
}

// A 403 while the panel is active empties the list and says so, whatever the action was. A failed
// clear is reported with its code. Other errors show nothing, but are still remembered and
// followed by the next poll.
void CommHistoryListWindow::OnActionError(int action, long code) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Action Error " << action << L": " << code;
  std::wstring message;
  errorNotice_->ClearMembers();
  if (code == 403 && active_) {
    message = _("Could not show log (403)").ToStdWstring();
    rows_.clear();
    ApplyOrder();
    // ApplyOrder has just left the list empty, and the placeholder would wrongly read as an empty
    // history.
    ClearEmptyListText();
  } else if (action == mdl::ICommHistoryManager::ActionClear) {
    wxString text = _("Could not delete log (%1%)");
    text.Replace("%1%", std::to_wstring(code));
    message = text.ToStdWstring();
  }
  if (!message.empty()) {
    errorNotice_->UpdateTimeStamp();
    errorNotice_->AddMember(message);
    errorNotice_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
    errorNotice_->Show();
    BLOG_INFO(brisol::log_channel::eventhandler) << message;
  }
  // Read by the next OnHistoryItemsChanged, which then leaves the placeholder out.
  lastError_ = code;
  StartRefreshTimer();
}

void CommHistoryListWindow::OnUserAccountEvent(int kind) {
  switch (kind) {
    case mdl::UserAccountEvent::SignedIn:
      if (active_ && services_.history) {
        // A new sign-in starts clean: an error from the earlier session no longer holds back the
        // placeholder.
        lastError_ = 0;
        services_.history->Refresh(0);
      }
      break;
    case mdl::UserAccountEvent::NetworkStateUnknown:
    case mdl::UserAccountEvent::NetworkDisconnected:
    case mdl::UserAccountEvent::NetworkConnectionFailed:
      // The rows stay listed while the network is away. Only the texts go and polling stops, until
      // a refresh after signing in or another update or error starts it again.
      ClearEmptyListText();
      errorNotice_->Hide();
      errorNotice_->ClearMembers();
      refreshTimer_.reset();
      break;
    default:
      break;
  }
}

// --- media -----------------------------------------------------------------

void CommHistoryListWindow::Download(CommHistoryRow& row) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Download item " << row.item->itemId;
  // Only starts the download; OnDataDownloaded gets the result.
  if (services_.history) services_.history->DownloadItemData(row.item);
}

void CommHistoryListWindow::OnPlayerStateChanged(const mdl::commhist::HistoryItemPtr& item) {
  // Only the rows of the entry reported and of the one reported before
  // change; the others show nothing of the player.
  const std::int64_t id = item ? item->itemId : 0;
  // Going from entry 7 to entry 9 updates both rows, so 7 drops its playing state. With no entry
  // the id is 0.
  for (const std::int64_t shown : {id, lastPlayerItem_}) {
    if (CommHistoryListItem* window = FindRowWindow(shown)) window->UpdateMedia();
    // When the same entry is reported twice running, its row is updated once, not twice.
    if (shown == lastPlayerItem_ && shown == id) break;
  }
  lastPlayerItem_ = id;
}

void CommHistoryListWindow::OnDataDownloaded(const mdl::commhist::HistoryItemPtr& item, int, long status) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Data Downloaded";
  if (!item) return;
  CommHistoryRow* row = FindRow(item->itemId);
  // The entry may have been removed while its data was on the way; the result is then dropped.
  if (!row) return;
  CommHistoryListItem* window = FindRowWindow(item->itemId);
  // The busy animation ends on failure too, so this comes before the status check. A row out of
  // view has no window to tell.
  if (window) window->OnDownloadEnded();
  if (status < 200 || status > 299) {
    // Forgets the wish to play, so a later download of this entry does not start playing by
    // itself.
    row->playWhenDownloaded = false;
    const bool fax = row->item->itemType == mdl::commhist::FAX;
    // Numbered placeholders let a translation change the word order. A failed fax from 1001 reads
    // "Could not download the fax from 1001 (404)". Types other than fax and recording are called
    // voicemail.
    wxString text = _("Could not download the %1% from %2% (%3%)");
    text.Replace("%1%", fax ? _("fax")
                            : row->item->itemType == mdl::commhist::RECORDING ? _("recording") : _("voicemail"));
    text.Replace("%2%", row->item->displayName.empty() ? row->item->number : row->item->displayName);
    text.Replace("%3%", std::to_wstring(status));
    PostHistoryNotice(text.ToStdWstring());
    return;
  }
  // A fax opens as soon as it arrives, whatever playWhenDownloaded says, and counts as played from
  // its first opening.
  if (row->item->itemType == mdl::commhist::FAX) {
    OpenFax(*row);
    if (!row->item->isPlayed && services_.history) services_.history->MarkAsPlayed(row->item->itemId);
    return;
  }
  if (!row->playWhenDownloaded) return;
  // Cleared before playing, so one request starts the player at most once.
  row->playWhenDownloaded = false;
  // Played where the user sees it; a row scrolled away waits for a click.
  if (window && window->GetMediaPanel()) window->GetMediaPanel()->OnButtonClicked();
}

void CommHistoryListWindow::OpenFax(const CommHistoryRow& row) {
  if (!services_.cache) return;
  const std::wstring path = FaxFileToOpen(services_.cache->GetFaxPath(row.item->itemId));
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Open fax " << path;
  // An openFile callback, where given, takes the place of the desktop's own handling.
  if (services_.openFile) {
    services_.openFile(path);
  } else if (!ShellOpen(path)) {
    BLOG_WARNING(brisol::log_channel::gui) << L"The fax could not be handed to the desktop: " << path;
  }
}

// --- the day's change --------------------------------------------------------

void CommHistoryListWindow::StartDayTimer() {
  const boost::posix_time::ptime now = boost::posix_time::second_clock::local_time();
  const boost::posix_time::ptime midnight(now.date() + boost::gregorian::days(1));
  // The extra second puts the timer safely past midnight: at 23:59:50 it waits 10,000 + 1,000 ms.
  // The longest wait, about 86.4 million ms, fits the unsigned argument.
  const auto ms = (midnight - now).total_milliseconds() + 1000;
  dayTimer_ = TimersOf(services_).StartOneShot(static_cast<unsigned>(ms), [this] { OnDayChanged(); });
}

void CommHistoryListWindow::OnDayChanged() {
  // "Today 10:00" becomes "Yesterday" after midnight.
  RefreshVisibleRows();
  // The wait is worked out anew from the current time each day, so small timer errors do not add
  // up.
  StartDayTimer();
}

}  // namespace gui
