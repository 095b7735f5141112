#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <wx/bitmap.h>

#include "history/history_services.h"
#include "ui/controls/abstract_panel.h"
#include "ui/controls/menu_content.h"

class wxStaticBitmap;
class wxSizer;

namespace gui {

class HistoryListWindow;
class LinkButton;

// The Log tab over the engine's event log: a call-type filter link with its
// menu and icon, the "Clear log" link, and the event log list. GUI thread.
class EventLogPanel : public AbstractPanel {
 public:
  enum LogCallType { AllCalls = 0, MissedCalls = 1, IncomingCalls = 2, OutgoingCalls = 3 };

  // Joins `sizer` (null: none) as a panel that stretches both ways.
  EventLogPanel(wxWindow* parent, wxSizer* sizer, HistoryServices services);
  ~EventLogPanel() override;

  void SetFilter(LogCallType type);
  LogCallType GetFilter() const { return filter_; }
  void OnSearch(const std::wstring& text);
  void Clear();
  void MenuSelect(int position, const std::wstring& text);
  std::vector<MenuContent> GetFilterMenuContents() const;
  void HandleActivation();
  // Into the page from the tab strip: on to the list's first row.
  void SetFocus() override;
  void OnActivated();
  void OnDeactivated();
  // Shown and hidden as a page of the main window's own tabs: activated and
  // deactivated with it.
  bool Show(bool show = true) override;

  HistoryListWindow* GetListWindow() const { return list_; }
  LinkButton* GetFilterLink() const { return filterLink_; }
  LinkButton* GetClearLink() const { return clearLink_; }
  wxStaticBitmap* GetFilterIcon() const { return icon_; }

 private:
  void OnEventsChanged();

  HistoryServices services_;
  wxStaticBitmap* icon_;
  LinkButton* filterLink_;
  LinkButton* clearLink_;
  HistoryListWindow* list_;
  LogCallType filter_ = AllCalls;
  boost::signals2::scoped_connection menuSelected_;
  boost::signals2::scoped_connection menuContents_;
  boost::signals2::scoped_connection clearClicked_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> events_;
};

}  // namespace gui
