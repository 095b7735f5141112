/*
 * Shows one event log entry as a row and turns clicks and drops on it into calls and transfers.
 * The constructor builds the controls once, and ShowRow then binds them to an entry, setting again
 * whatever depends on it, so the same window can serve one entry after another. Dialling,
 * transferring and the drop test all derive the party's address from the bound row at the moment
 * they run, through PartyNameAddr. A dropped call arrives through the nested drop target as an id
 * and is looked up again before it is transferred.
 */
#include "history/history_list_item.h"

#include <wx/dnd.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/iapp_state_manager.h"
#include "history/comm_history_row.h"
#include "history/history_list_window.h"
#include "history/history_notice.h"
#include "history/history_support.h"
#include "history/history_texts.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/drag_data_objects.h"
#include "ui/controls/static_text.h"

namespace gui {

using history::Picture;
using history::TimersOf;

namespace {

// The type is compared with the event's own type text. The tip stays untranslated in the table and
// is translated when a row is shown.
struct TypeLook {
  const wchar_t* type;
  const wchar_t* image;
  const char* tip;
};

const TypeLook kTypes[] = {
    {L"incoming", L"call_log_in.png", wxTRANSLATE("Incoming Call")},
    {L"outgoing", L"call_log_out.png", wxTRANSLATE("Outgoing Call")},
    {L"missed", L"call_log_missed.png", wxTRANSLATE("Missed Call")},
};

}  // namespace

// A call row dragged here: offered a move while the row has a party to
// transfer to; the data names the call by id, looked up again on the drop.
class HistoryListItem::DropTarget : public wxDropTarget {
 public:
  // The base class takes ownership of the data object. The row in turn owns this target through
  // SetDropTarget, so the plain pointer back to the row stays valid for the target's lifetime.
  explicit DropTarget(HistoryListItem* row) : row_(row) { SetDataObject(new TransferDataObject()); }

  wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override {
    return row_->CanTakeCall() ? wxDragMove : wxDragNone;
  }
  void OnLeave() override {}
  // OnData follows only if this returns true, so a row without a usable address ends the drop
  // here.
  bool OnDrop(wxCoord, wxCoord) override {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Drop";
    return row_->CanTakeCall();
  }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult proposed) override {
    // GetData copies the dragged data into the data object, so it has to succeed before the id is
    // read. A missing or empty id ends the drop with wxDragNone.
    if (!GetData()) return wxDragNone;
    const auto* data = dynamic_cast<const TransferDataObject*>(GetDataObject());
    if (!data || data->GetId().empty()) return wxDragNone;
    row_->TransferDroppedCall(data->GetId());
    return proposed;
  }

 private:
  HistoryListItem* row_;
};

HistoryListItem::HistoryListItem(HistoryListWindow& list)
    : ListItem(&list, &list, wxVERTICAL, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
               "HistoryListItem"),
      list_(list) {
  SetDropTarget(new DropTarget(this));
  main_ = new wxBoxSizer(wxHORIZONTAL);
  type_ = new wxStaticBitmap(this, wxID_ANY, Picture(L"call_log_in.png"), wxDefaultPosition, wxDefaultSize, 0,
                             "staticBitmap");
  // Mouse events do not propagate from a child window to its parent, so a click on the picture is
  // handed to the row's own handler.
  type_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnLeftUp(e); });
  main_->Add(type_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  auto* info = new wxBoxSizer(wxVERTICAL);
  auto* nameLine = new wxBoxSizer(wxHORIZONTAL);
  auto* indent = new wxStaticBitmap(this, wxID_ANY, Picture(L"empty_20x20.png"), wxDefaultPosition, wxDefaultSize, 0,
                                    "staticBitmap");
  name_ = new wxStaticTextEx2(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "wxStaticTextEx2");
  name_->SetAcceptsFocus(true);
  name_->SetAcceptsFocusFromKeyboard(true);
  // Kept before ShowRow can make the name bold, so that each binding starts from the plain font.
  normalFont_ = name_->GetFont();
  nameLine->Add(indent, 0, wxTOP | wxRIGHT | wxBOTTOM | wxALIGN_CENTER, 5);
  nameLine->Add(name_, 1, wxTOP | wxBOTTOM | wxALIGN_CENTER, 5);
  info->Add(nameLine, 0, wxEXPAND);
  time_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  time_->SetForegroundColour(ControlLook().GetStyleColour(L"historylistitem-duration", *wxLIGHT_GREY));
  wxFont small = time_->GetFont();
  // One point smaller than the default, but at least 1: a 9 point font gives 8, and a 1 point font
  // stays at 1 instead of becoming 0.
  small.SetPointSize(std::max(1, small.GetPointSize() - 1));
  time_->SetFont(small);
  time_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Double click to dial";
    Dial();
  });
  info->Add(time_, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
  main_->Add(info, 1, wxALIGN_CENTER_VERTICAL, 0);
  main_->AddSpacer(0);
  dial_ = new wxBitmapButtonEx(this, kDialId, Picture(L"phone_small_n.png"), wxDefaultPosition, wxDefaultSize,
                               wxBORDER_NONE, wxDefaultValidator, "button");
  dial_->SetBitmapCurrent(Picture(L"phone_small_o.png"));
  dial_->SetBitmapPressed(Picture(L"phone_small_p.png"));
  dial_->SetBitmapFocus(Picture(L"phone_small_f.png"));
  dial_->SetToolTip(_("Dial Number"));
  main_->Add(dial_, 0, wxALL | wxALIGN_CENTER, 5);
  transfer_ = new wxBitmapButtonEx(this, kTransferId, Picture(L"transfer_small_n.png"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "button");
  transfer_->SetBitmapFocus(Picture(L"transfer_small_f.png"));
  transfer_->SetBitmapPressed(Picture(L"transfer_small_p.png"));
  transfer_->SetBitmapCurrent(Picture(L"transfer_small_o.png"));
  transfer_->SetToolTip(_("Transfer to here"));
  main_->Add(transfer_, 0, wxTOP | wxRIGHT | wxBOTTOM | wxALIGN_CENTER, 5);
  // Stands in for the buttons: ShowRow shows it when the entry has no destination and hides it
  // otherwise.
  buttonSpacer_ = main_->AddSpacer(18);
  GetSizer()->Add(main_, 0, wxEXPAND);
  dial_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Dial";
    Dial();
  });
  transfer_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer";
    TransferToHere();
  });
  name_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    OnLeftUp(e);
    // Skip lets the text control's own handling of the click run as well.
    e.Skip();
  });
}

// Binds the row to an entry, or unbinds it with null. Unbinding leaves the controls as they were,
// while dialling and transferring test row_ and then do nothing. Since the window is reused, each
// state is set both ways, shown or hidden, so nothing remains from the entry before.
void HistoryListItem::ShowRow(EventLogRow* row) {
  row_ = row;
  if (!row_) return;
  const mdl::LogEvent& event = row_->event;
  typeIcon_.clear();
  wxString tip;
  for (const TypeLook& look : kTypes) {
    if (event.type == look.type) {
      typeIcon_ = look.image;
      tip = wxGetTranslation(look.tip);
    }
  }
  // An event type outside the table leaves typeIcon_ empty, and the picture is hidden.
  main_->Show(type_, !typeIcon_.empty());
  if (!typeIcon_.empty()) {
    type_->SetBitmap(Picture(typeIcon_));
    type_->SetToolTip(tip);
  }
  name_->SetLabel(row_->label);
  // Works on a copy of the normal font; starting from the label's current font would keep the bold
  // of an earlier unread entry.
  wxFont font = normalFont_;
  if (!event.isRead) font.SetWeight(wxFONTWEIGHT_BOLD);
  name_->SetFont(font);
  time_->SetLabel(history::EventTimeText(event));
  const bool destination = !row_->destination.empty();
  main_->Show(dial_, destination);
  mdl::IAppStateManager* transfers = list_.Services().appState;
  // Needs both a destination and a call waiting for a target. The waiting call is looked up just
  // here, so the button follows a change when the row is shown again.
  main_->Show(transfer_, destination && transfers && transfers->GetTransferChannel());
  buttonSpacer_->Show(!destination);
  SetLinkedWindow(destination ? dial_ : nullptr);
  Layout();
}

// Makes the same address test as the drop itself, so a move is offered only where a target address
// can be formed. The address is discarded here.
bool HistoryListItem::CanTakeCall() const {
  resip::NameAddr target;
  return row_ && PartyNameAddr(row_->destination, row_->displayName, target);
}

// Does nothing without a bound row, a usable address or a call manager.
void HistoryListItem::Dial() {
  if (!row_) return;
  resip::NameAddr target;
  if (!PartyNameAddr(row_->destination, row_->displayName, target)) return;
  if (mdl::ICallManager* calls = list_.Services().callManager) calls->Create(target);
}

void HistoryListItem::TransferToHere() {
  if (!row_) return;
  resip::NameAddr target;
  if (PartyNameAddr(row_->destination, row_->displayName, target)) TransferWaitingCallTo(list_.Services(), target);
}

// The call may have ended or vanished while it was dragged, so it is looked up by id now. Returns
// false if the lookup fails, the call is terminated, or the row yields no address.
bool HistoryListItem::TransferDroppedCall(const std::wstring& callId) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Transfer from Drag and Drop";
  mdl::ILocalCallManager* calls = list_.Services().localCalls;
  const auto call = calls ? calls->GetChannel(callId) : nullptr;
  resip::NameAddr target;
  // The order matters: row_ and call are tested for null before they are dereferenced, and target
  // is filled by the last test, so it is used only after all have passed.
  if (!row_ || !call || call->GetState() == mdl::ILocalCallChannel::StateTerminated ||
      !PartyNameAddr(row_->destination, row_->displayName, target)) {
    return false;
  }
  // The numbered placeholders let a translation put the two parties in a different order. With Ann
  // on the call and Bob in the row, the untranslated text becomes "Blind transfer: Ann to Bob".
  wxString text = _("Blind transfer: %1% to %2%");
  text.Replace("%1%", wxGetTranslation(mdl::RemotePartyLabel(*call)));
  text.Replace("%2%", row_->displayName);
  BLOG_INFO(brisol::log_channel::userinteraction) << text.ToStdWstring();
  // Posted before the transfer is requested, so the notice announces the attempt and not its
  // outcome.
  PostHistoryNotice(text.ToStdWstring());
  // Only OperationNotPossible counts as failure; a true result means the request was accepted, not
  // that the transfer has completed.
  return call->TransferTo(mdl::RemoteId(target, false), false, false, true, true, false) !=
         mdl::ICallControl::OperationNotPossible;
}

}  // namespace gui
