/*
 * Turns the engine's event log into the rows of a virtual list and decides which of them show and
 * in what order. OnActivated loads the events the log holds, asks for an update and starts a
 * repeating poll; after that the log's signals add and remove rows. Changes to the rows, the
 * filters or the search words end in ApplyFilters, which hands a freshly sorted order of keys to
 * the base list. The base list then asks back for row windows and binds them by key. Rows exist
 * only while the list is active: OnDeactivated drops them, and events reported later are ignored
 * until the next activation.
 */
#include "history/history_list_window.h"

#include <algorithm>
#include <stdexcept>

#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/timer_source.h"
#include "calls/call_list/caller_lookup.h"
#include "engine/account/iuser_account.h"
#include "engine/account/user_account_event.h"
#include "engine/call/call_by_address.h"
#include "engine/eventlog/ievent_log_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "history/comm_history_list_window.h"
#include "history/history_list_item.h"
#include "history/history_support.h"
#include "history/history_texts.h"
#include "ui/base/imain_view.h"
#include "ui/controls/window_freeze_locker.h"

namespace gui {

using history::Picture;
using history::TimersOf;

namespace {

// The list has a single kind of row, which is why CreateRow can ignore the kind it is given.
constexpr int kEventRowKind = 0;

// The identity a SIP address names, when it is one.
std::optional<mdl::RemoteId> IdentityOf(const std::wstring& text) {
  // Text that does not parse as an address ends in the handler below and counts as no identity, so
  // callers go on to their next source for a name.
  try {
    resip::NameAddr address(resip::Data(brisol::WideToUtf8(text)));
    // One part is enough: an address with only a host or only a user still gives an identity.
    if (address.uri().host().empty() && address.uri().user().empty()) return std::nullopt;
    return mdl::RemoteId(address, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// The initialisers read services_ and not the parameter, which has been moved from by then. This
// relies on services_ being declared first among the members in the header.
HistoryListWindow::HistoryListWindow(wxWindow* parent, HistoryServices services, wxWindowID id, const wxString& name)
    : VirtualListWindow(parent, *this, id, wxDefaultPosition, wxDefaultSize, 0, name),
      services_(std::move(services)),
      ownContactSearch_(OwnContactSearch(services_)),
      lookup_(std::make_unique<CallerLookup>(
          services_.contactSearch ? services_.contactSearch : ownContactSearch_.get(), TimersOf(services_))) {
  if (IMainView* view = services_.mainView) SetLeaveUpward([view] { view->FocusDialField(); });
  if (mdl::IEventLogManager* log = services_.eventLog) {
    // Connected for the window's whole life, not just while active: OnEventsAdded checks active_
    // itself, and OnEventsRemoved finds nothing to remove in an inactive list.
    connections_.push_back(log->ConnectOnEventsAdded([this](mdl::LogEventList events) { OnEventsAdded(events); }));
    connections_.push_back(log->ConnectOnEventsRemoved([this](mdl::LogEventList events) { OnEventsRemoved(events); }));
  }
  if (services_.account) {
    connections_.push_back(services_.account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) {
      const bool signedIn = event && event->kind == mdl::UserAccountEvent::SignedIn;
      BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle User Account event. Signed In: " << signedIn;
      // Signing in while the list is inactive needs no update here, since OnActivated asks for the
      // whole log itself.
      if (signedIn && active_ && services_.eventLog) services_.eventLog->Update(mdl::IEventLogManager::UpdateAll);
    }));
  }
  if (services_.appState) {
    // A transfer signal changes neither the rows nor their order, so a refresh is enough and
    // ApplyFilters is not run.
    const auto refresh = [this] { RefreshVisibleRows(); };
    connections_.push_back(services_.appState->ConnectOnTransferStart(refresh));
    connections_.push_back(services_.appState->ConnectOnTransferProgress(refresh));
    connections_.push_back(services_.appState->ConnectOnTransferFinished(refresh));
  }
}

HistoryListWindow::~HistoryListWindow() {
  // The handlers and the poll's function capture this, so they are dropped while the members they
  // use still exist.
  connections_.clear();
  pollTimer_.reset();
}

ListItem* HistoryListWindow::CreateRow(VirtualListWindow&, int) { return new HistoryListItem(*this); }

// The cast holds because CreateRow makes nothing but HistoryListItem. A key without a row binds as
// null, which is the same state UnbindRow leaves.
void HistoryListWindow::BindRow(ListItem& row, Key key) { static_cast<HistoryListItem&>(row).ShowRow(FindRow(key)); }

void HistoryListWindow::UnbindRow(ListItem& row, Key) { static_cast<HistoryListItem&>(row).ShowRow(nullptr); }

// The pointer belongs to rows_ and ends when the row is replaced, removed or cleared. Code that
// runs later should keep the key and look it up again.
EventLogRow* HistoryListWindow::FindRow(Key key) const {
  const auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second.get();
}

std::vector<const EventLogRow*> HistoryListWindow::GetShownRows() const {
  std::vector<const EventLogRow*> shown;
  // An entry is null when its row has been erased but ApplyFilters has not yet rebuilt the order.
  for (std::size_t i = 0; i < GetRowCount(); ++i) shown.push_back(FindRow(GetRows().At(i).key));
  return shown;
}

std::map<std::wstring, mdl::ContactInfo> HistoryListWindow::GetLocalName(const std::wstring& number) const {
  return lookup_->GetLocalName(number);
}

void HistoryListWindow::OnActivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle On Activated";
  // Twice in a row adds nothing twice.
  if (active_) return;
  // Must be set before the OnEventsAdded call below, which drops its events while the list is
  // inactive.
  active_ = true;
  if (services_.mainView) keyDown_ = services_.mainView->ConnectOnTextKeyDown([this] { OnTextKeyDown(); });
  mdl::IEventLogManager* log = services_.eventLog;
  if (!log) return;
  OnEventsAdded(log->GetEvents());
  log->Update(mdl::IEventLogManager::UpdateAll);
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.account ? services_.account->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  int interval = remote ? remote->GetCallLogRefresh(CommHistoryListWindow::kDefaultRefreshMs)
                        : CommHistoryListWindow::kDefaultRefreshMs;
  // Zero and negative settings take the default before the minimum applies: 0 gives the default,
  // 500 is raised to the minimum, and 30000 stays as it is.
  if (interval <= 0) interval = CommHistoryListWindow::kDefaultRefreshMs;
  pollInterval_ = static_cast<unsigned>(std::max(interval, CommHistoryListWindow::kMinimumRefreshMs));
  ArmPoll();
}

// Assigning the new timer releases the one held before, so the list holds one pending poll at a
// time. OnDeactivated ends the chain by resetting that timer.
void HistoryListWindow::ArmPoll() {
  // Repeating: each round arms the next (a timer may be replaced from its
  // own function).
  pollTimer_ = TimersOf(services_).StartOneShot(pollInterval_, [this] {
    PollEventLog();
    ArmPoll();
  });
}

void HistoryListWindow::OnDeactivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle On Deactivated";
  if (!active_) return;
  active_ = false;
  keyDown_.disconnect();
  // This also releases the look-up connections of the rows, whose callbacks hold plain pointers to
  // them. The id map has to go too, or its ids would lead to keys without rows.
  rows_.clear();
  byId_.clear();
  // With no rows left this sets an empty order. The filters and search words stay and apply again
  // at the next activation.
  ApplyFilters();
  if (services_.eventLog) services_.eventLog->Update(mdl::IEventLogManager::UpdateRead);
  pollTimer_.reset();
}

void HistoryListWindow::PollEventLog() {
  if (services_.eventLog) services_.eventLog->Update(mdl::IEventLogManager::UpdateNewer);
}

void HistoryListWindow::OnTextKeyDown() {
  // After the key's own handling, which moves the focus on from the dial
  // field.
  CallAfter([this] {
    // Tested inside the deferred call, because rows may come or go between the key press and this
    // moment.
    if (GetRowCount() == 0) return;
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set focus on index 0";
    FocusRow(GetRows().At(0).key);
  });
}

// Names the party from the first source the event offers: its name, then its destination, then the
// translated "Private". It only stores the row; the caller runs ApplyFilters once its batch is
// done.
void HistoryListWindow::MakeRow(const mdl::LogEvent& event) {
  auto row = std::make_unique<EventLogRow>();
  row->event = event;
  row->time = history::EventTime(event);
  row->destination = event.destination;
  // The serial is both the row's key and its rank of arrival. It is not reused, so a key kept from
  // a replaced row finds nothing rather than another event.
  row->serial = nextSerial_++;
  std::wstring number;
  if (!event.name.empty()) {
    row->displayName = event.name;
    if (brisol::IsPhoneNumber(row->displayName)) {
      const auto found = lookup_->GetLocalName(row->displayName);
      if (found.empty()) {
        EventLogRow* model = row.get();
        const Key key = row->serial;
        // The callback may use the plain model pointer because the row itself owns the connection.
        // Moving the unique_ptr into rows_ later does not move the row, so the pointer stays good.
        model->lookup = lookup_->ReverseLookup(
            row->displayName, [this, model, key](const std::wstring& query, unsigned, const CallerLookup::Results& results) {
              BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Local Success for query " << query;
              if (results.empty()) return;
              // The first result wins: the query 5551234 answered with "Ana" gives the label "Ana
              // (5551234)".
              model->displayName = results.begin()->second.displayName;
              model->label = model->displayName + L" (" + query + L")";
              RefreshRow(key);
            });
      } else {
        const std::wstring contact = found.begin()->second.displayName;
        // Built before displayName is overwritten, as the number is still held there.
        row->label = contact + L" (" + row->displayName + L")";
        row->displayName = contact;
      }
    } else if (!event.remotePartyUri.empty()) {
      // This number only serves the label's brackets; the name given by the event stays the
      // display name.
      if (const auto identity = IdentityOf(event.remotePartyUri)) number = identity->GetPhoneNumber();
    }
  } else if (!row->destination.empty()) {
    if (const auto identity = IdentityOf(row->destination)) {
      std::wstring user;
      try {
        // A failed conversion leaves user empty. It counts only when the address has neither a
        // display name nor a phone number.
        user = brisol::Utf8ToWide(identity->GetNameAddr().uri().user().c_str());
      } catch (const std::exception&) {
      }
      row->displayName = !identity->GetDisplayName().empty()   ? identity->GetDisplayName()
                         : !identity->GetPhoneNumber().empty() ? identity->GetPhoneNumber()
                                                               : user;
    } else {
      row->displayName = row->destination;
    }
  } else {
    row->displayName = _("Private").ToStdWstring();
  }
  if (row->label.empty()) {
    row->label = row->displayName;
    // The brackets are left out when they would repeat the name: "Ana" with number 5551234 reads
    // "Ana (5551234)", while 5551234 with the same number stays plain.
    if (!number.empty() && number != row->displayName) row->label = row->displayName + L" (" + number + L")";
  }
  const Key key = row->serial;
  // An event without an id is not indexed, so it cannot be replaced and OnEventsRemoved has to
  // find it by comparison.
  if (!event.id.empty()) byId_[event.id] = key;
  rows_[key] = std::move(row);
}

void HistoryListWindow::OnEventsAdded(const mdl::LogEventList& events) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Events Added: " << events.size();
  if (!active_) return;
  WindowFreezeLocker freeze(this);
  for (const mdl::LogEvent& event : events) {
    // An event reported again (the read flag changed, say) takes its row over.
    if (!event.id.empty()) {
      const auto it = byId_.find(event.id);
      if (it != byId_.end()) {
        // The row goes first, since its key is read from the id entry erased next. The replacement
        // gets a new serial and so ranks behind older rows of equal time.
        rows_.erase(it->second);
        byId_.erase(it);
      }
    }
    MakeRow(event);
  }
  ApplyFilters();
}

void HistoryListWindow::OnEventsRemoved(const mdl::LogEventList& events) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Events Terminated: " << events.size();
  bool changed = false;
  for (const mdl::LogEvent& event : events) {
    if (event.id.empty()) {
      // Without an id only an identical event names the row.
      for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        // One event removes one row, so two identical rows need two removals. Leaving the loop is
        // also required because the erase ends the iterator.
        if (it->second->event == event) {
          rows_.erase(it);
          changed = true;
          break;
        }
      }
      continue;
    }
    const auto it = byId_.find(event.id);
    if (it == byId_.end()) continue;
    rows_.erase(it->second);
    byId_.erase(it);
    changed = true;
  }
  if (!changed) return;
  WindowFreezeLocker freeze(this);
  ApplyFilters();
}

void HistoryListWindow::AppendFilter(const std::wstring& key) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Append filter " << key;
  // Each key is held once, however often it is appended.
  if (std::find(filters_.begin(), filters_.end(), key) == filters_.end()) filters_.push_back(key);
  ApplyFilters();
}

void HistoryListWindow::RemoveFilter(const std::wstring& key) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Remove filter " << key;
  filters_.erase(std::remove(filters_.begin(), filters_.end(), key), filters_.end());
  ApplyFilters();
}

void HistoryListWindow::Search(const std::vector<std::wstring>& words) {
  words_ = words;
  ApplyFilters();
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Search shows " << GetRowCount() << L" of " << rows_.size();
}

void HistoryListWindow::ApplyFilters() {
  std::vector<const EventLogRow*> shown;
  shown.reserve(rows_.size());
  for (const auto& [key, row] : rows_) {
    // The filter keys are alternatives, compared with the event's type; no keys lets all types
    // through. The search words then narrow the result further.
    const bool typed =
        filters_.empty() || std::find(filters_.begin(), filters_.end(), row->event.type) != filters_.end();
    if (typed && history::MatchesWords(row->displayName, words_)) shown.push_back(row.get());
  }
  // Newest first; a time that does not read goes last, without a
  // comparison of invalid times; equal times keep their order of arrival.
  std::sort(shown.begin(), shown.end(), [](const EventLogRow* a, const EventLogRow* b) {
    // Times 200, 100, none and 200 with serials 1 to 4 come out as serials 1, 4, 2, 3. The serial
    // also settles the ties, which matters because rows_ is unordered and std::sort is not stable.
    if (a->time.has_value() != b->time.has_value()) return a->time.has_value();
    if (a->time && *a->time != *b->time) return *a->time > *b->time;
    return a->serial < b->serial;
  });
  std::vector<Row> order;
  order.reserve(shown.size());
  for (const EventLogRow* row : shown) order.push_back({row->serial, kEventRowKind});
  SetRows(order);
}

}  // namespace gui
