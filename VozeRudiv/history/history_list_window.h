#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/contact/contact_info.h"
#include "engine/eventlog/log_event.h"
#include "history/history_services.h"
#include "ui/lists/virtual_list_window.h"

namespace mdl {
class IOneShotTimer;
}

namespace gui {

class CallerLookup;

// One call of the event log as the list keeps it: the event, its time, and
// the party's name as the row shows it.
struct EventLogRow {
  mdl::LogEvent event;
  std::optional<std::int64_t> time;
  // What the search matches and calls and transfers are named by.
  std::wstring displayName;
  // The name line: the name, with the number in brackets when known.
  std::wstring label;
  // The destination as the row calls it.
  std::wstring destination;
  // The row's look-up of a name that is only a number.
  boost::shared_ptr<boost::signals2::scoped_connection> lookup;
  // In the order of arrival: equal times keep it.
  std::uint64_t serial = 0;
};

// The calls of the engine's event log, newest first, one row each (kept by
// the event's id, so an event reported again replaces its row). Call-type
// filter keys and search words choose the rows shown; rows filtered out are
// only left out of the list's order, no window is made or destroyed for
// them. While active the list polls the log every "call-log-refresh"
// milliseconds (at least 1000) and marks it read when deactivated. Windows
// exist only for the rows in view. GUI thread.
class HistoryListWindow : public VirtualListWindow, private IVirtualListSource {
 public:
  using Key = VirtualListWindow::Key;
  using Row = VirtualListWindow::Row;
  HistoryListWindow(wxWindow* parent, HistoryServices services, wxWindowID id = wxID_ANY,
                    const wxString& name = "HistoryListWindow");
  ~HistoryListWindow() override;

  void OnActivated();
  void OnDeactivated();
  bool IsActive() const { return active_; }
  void HandleActivation() { OnTextKeyDown(); }
  void OnTextKeyDown();
  void AppendFilter(const std::wstring& key);
  void RemoveFilter(const std::wstring& key);
  void Search(const std::vector<std::wstring>& words);
  const std::vector<std::wstring>& GetFilters() const { return filters_; }

  std::map<std::wstring, mdl::ContactInfo> GetLocalName(const std::wstring& number) const;
  const HistoryServices& Services() const { return services_; }
  EventLogRow* FindRow(Key key) const;
  // The rows shown, in display order.
  std::vector<const EventLogRow*> GetShownRows() const;
  std::size_t GetEventRowCount() const { return rows_.size(); }

 private:
  ListItem* CreateRow(VirtualListWindow& list, int kind) override;
  void BindRow(ListItem& row, Key key) override;
  void UnbindRow(ListItem& row, Key key) override;

  void OnEventsAdded(const mdl::LogEventList& events);
  void OnEventsRemoved(const mdl::LogEventList& events);
  void MakeRow(const mdl::LogEvent& event);
  void ApplyFilters();
  void PollEventLog();
  void ArmPoll();

  HistoryServices services_;
  // The dial field's down arrow, while shown.
  boost::signals2::scoped_connection keyDown_;
  // Before the lookup, which uses it.
  std::unique_ptr<mdl::IContactSearch> ownContactSearch_;
  std::unique_ptr<CallerLookup> lookup_;
  std::unordered_map<Key, std::unique_ptr<EventLogRow>> rows_;
  std::map<std::wstring, Key> byId_;
  std::vector<std::wstring> filters_;
  std::vector<std::wstring> words_;
  std::unique_ptr<mdl::IOneShotTimer> pollTimer_;
  unsigned pollInterval_ = 10000;
  bool active_ = false;
  std::uint64_t nextSerial_ = 1;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
};

}  // namespace gui
