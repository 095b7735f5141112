#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <wx/dialog.h>

#include "brisolutils/signal.h"
#include "dialogs/server_settings/server_dialog_services.h"
#include "engine/callrouting/icall_routing_manager.h"

class wxBoxSizer;
class wxBitmapButtonEx;

namespace gui {

class CallerIdListWindow;
class FetchSchedule;
class ListItem;
class ServerInfoBar;
class ServerListPanels;

// The modeless "Caller Id" dialog: the user's outbound lines, the one in use
// checked; a click on a line makes it the one in use on the server, and the
// dialog goes away (hidden) once the server took it. Escape and the close
// box close it. Its owner (the caller-id dialog manager) destroys it. GUI
// thread.
class CallerIdDialog : public wxDialog {
 public:
  enum NOTIFICATION { NOTIFICATION_NONE = 0, NOTIFICATION_SET_FAILED = 1, NOTIFICATION_FETCH_FAILED = 2 };
  typedef Signal<void(CallerIdDialog*)> ClosedSignal;

  static constexpr int kRefreshButtonId = 7099;
  static constexpr int kListId = 7100;

  CallerIdDialog(wxWindow* parent, const wxString& title, const ServerDialogServices& services);
  ~CallerIdDialog() override;

  ClosedSignal::Connection ConnectOnClosed(const ClosedSignal::Slot& slot) { return closed_.Connect(slot); }

  // The row list's click.
  void OnCallerIdListSelectionChanged(ListItem* item);

  // For tests: what the dialog shows.
  int GetListState() const;
  CallerIdListWindow* GetList() const { return list_; }
  bool IsInfoBarShown() const;
  wxString GetInfoText() const;
  bool IsRefreshShown() const;

 private:
  void OnQueryCallerIdsStatusChanged(mdl::callrouting::RequestStatus status,
                                     const mdl::callrouting::OperationResult& result);
  void OnCallerIdsStatusUpdated(mdl::callrouting::CallRoutingTargets entries);
  void OnSetCallerIdStatusChanged(mdl::callrouting::RequestStatus status,
                                  const mdl::callrouting::OperationResult& result);
  void FetchCallerIds();
  void QueryCallerIds();
  void SetCallerId(boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry);
  void AddCallerIdItem(boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry);
  void ShowNotification(NOTIFICATION notification);
  void SetListState(int state);
  void OnRefreshButton(wxCommandEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // Active, the keyboard is on a line (the one in use, else the first, in
  // view): with nothing focused no key reached the dialog, not even
  // Escape, and the line in use could be out of sight.
  void KeepTheKeyboard();
  void Relayout();

  ServerDialogServices services_;
  mdl::callrouting::ICallRoutingManager* routing_;
  ClosedSignal closed_;
  mdl::callrouting::ICallRoutingManager::StatusSignal::Connection queryConnection_;
  mdl::callrouting::ICallRoutingManager::TargetsSignal::Connection targetsConnection_;
  mdl::callrouting::ICallRoutingManager::StatusSignal::Connection setConnection_;
  std::unique_ptr<ServerInfoBar> info_;
  wxBitmapButtonEx* refresh_ = nullptr;
  std::unique_ptr<ServerListPanels> panels_;
  CallerIdListWindow* list_ = nullptr;
  std::unique_ptr<FetchSchedule> fetch_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
