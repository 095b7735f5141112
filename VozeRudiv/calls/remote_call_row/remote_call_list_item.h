#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "calls/call_row/call_list_item.h"
#include "engine/call/iremote_call_channel.h"
#include "engine/callcontrol/icall_control_manager.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxMenu;
class wxStaticTextEx;

namespace mdl {
class IOneShotTimer;
}

namespace gui {

class ICallListHost;
class StaticText;

// The row of a call this client sees only through the server's dialog
// list: a call on another device of the user, a parked or a queued call.
// It shows who calls whom, the call's state, what happened to it before and
// its subject, and picks the call up here (the call that replaces the other
// device's leg). It asks its list to remove it when the call ends or turns
// out to be this device's own. GUI thread.
class RemoteCallListItem : public CallListItem {
 public:
  static constexpr int kRemoteKind = 7;
  static constexpr int kPickupMenuId = 6352;

  RemoteCallListItem(ICallListHost* host, wxWindow* parent, const mdl::IRemoteCallChannel::Ptr& channel,
                     wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                     const wxString& name = "RemoteCallListItem");
  ~RemoteCallListItem() override;

  // Refreshes every control from the call. The list calls it whenever its
  // local calls change: no call is picked up while one of them is being
  // set up, rings or is being put on hold.
  void UpdateGUI();
  // The attention colour: a camped-on call has waited too long.
  void FlashForAttention();

  const mdl::IRemoteCallChannel::Ptr& GetRemoteCall() const { return channel_; }
  // The remote target's "brisol-media-service" and
  // "brisol-queued-timestamp": what the list orders queued calls by.
  std::wstring GetMediaService() const;
  std::wstring GetQueuedTimestamp() const;
  bool IsFlashing() const { return flashing_; }

  // For tests and the active row's keys.
  wxStaticTextEx* GetCallerNameText() const { return callerName_; }
  wxStaticTextEx* GetCallerNumberText() const { return callerNumber_; }
  wxStaticTextEx* GetCalleeNameText() const { return calleeName_; }
  wxStaticTextEx* GetCalleeNumberText() const { return calleeNumber_; }
  StaticText* GetStateText() const { return stateText_; }
  wxStaticTextEx* GetHistoryText() const { return historyText_; }
  wxStaticTextEx* GetSubjectText() const { return subjectText_; }
  wxBitmapButtonEx* GetPickupButton() const { return pickupButton_; }
  // Builds the context menu the row shows on a right click; the row owns it.
  wxMenu* MakeContextMenu();

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool expanded) override;

 private:
  struct Party;
  void BuildLayout();
  void BuildPartyColumn(wxBoxSizer* line, const char* name, wxStaticTextEx*& nameText, wxStaticTextEx*& number,
                        wxStaticTextEx*& internal);
  void ShowParty(const Party& party, wxStaticTextEx* nameText, wxStaticTextEx* number, wxStaticTextEx* internal);
  bool LocalCallIsBusy() const;
  void CheckCampOn();
  void OnUpdated();
  void OnEnded();
  void OnPickupClicked(wxCommandEvent& event);
  // The server picks the call up to the device "/advanced-call-options/
  // device-info-device-id" names; nothing without that device or the
  // dialog's tags.
  void PickUpThroughCallControl();
  // Said in the row, where the user pressed the button.
  void ShowPickupFailed();
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenuPickupCall(wxCommandEvent& event);
  void Forward(wxWindow* child);
  // Where the pick-up button stands on the screen, logged a turn after the
  // row was laid out or moved: what a test of the whole program clicks.
  // Only a change is logged.
  void LogPickupSpotLater();

  ICallListHost* host_;
  mdl::IRemoteCallChannel::Ptr channel_;
  mdl::IRemoteCallChannel::NotifySignal::Connection updatedConnection_;
  mdl::IRemoteCallChannel::NotifySignal::Connection endedConnection_;
  mdl::callcontrol::ICallControlManager::StatusSignal::Connection pickupStatusConnection_;
  std::unique_ptr<wxMenu> contextMenu_;
  std::unique_ptr<mdl::IOneShotTimer> attentionTimer_;
  wxStaticTextEx* callerName_ = nullptr;
  wxStaticTextEx* callerNumber_ = nullptr;
  wxStaticTextEx* callerInternal_ = nullptr;
  wxStaticTextEx* calleeName_ = nullptr;
  wxStaticTextEx* calleeNumber_ = nullptr;
  wxStaticTextEx* calleeInternal_ = nullptr;
  StaticText* stateText_ = nullptr;
  wxBoxSizer* buttonBox_ = nullptr;
  wxBoxSizer* stateLine_ = nullptr;
  wxBitmapButtonEx* pickupButton_ = nullptr;
  wxStaticTextEx* historyText_ = nullptr;
  wxStaticTextEx* subjectText_ = nullptr;
  wxStaticTextEx* feedbackText_ = nullptr;
  std::wstring ctiInitialCallId_;
  bool flashing_ = false;
  bool leaving_ = false;
  bool pickupSpotPending_ = false;
  std::wstring loggedPickupSpot_;
};

}  // namespace gui
