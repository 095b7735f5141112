// Dragging the local call row's call onto another row, which transfers
// it there (attended); the drop target itself is made with the row.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>

#include <boost/format.hpp>
#include <wx/dnd.h>
#include <wx/settings.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "ui/controls/drag_data_objects.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

using call_row_parts::DisplayName;
using call_row_parts::Tr;

LocalCallListItem* LocalCallListItem::draggedRow_ = nullptr;

void LocalCallListItem::OnLeftDown(wxMouseEvent& event) {
  pressedAt_ = wxGetMousePosition();
  event.Skip();
}

void LocalCallListItem::OnMouseMotion(wxMouseEvent& event) {
  event.Skip();
  if (!event.LeftIsDown() || !pressedAt_ || draggedRow_) return;
  // The toolkit runs a drag only from inside the motion handler, and a
  // click that trembles by a pixel is no drag.
  const wxPoint moved = wxGetMousePosition() - *pressedAt_;
  const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this));
  const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this));
  if (std::abs(moved.x) < dx && std::abs(moved.y) < dy) return;
  pressedAt_.reset();
  if (channel_ && channel_->CanTransfer()) StartDrag();
}

void LocalCallListItem::StartDrag() {
  const auto call = channel_;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Drag call " << call->GetId();
  TransferDataObject data(call->GetId());
  wxDropSource source(data, this);
  draggedRow_ = this;
  source.DoDragDrop(wxDrag_DefaultMove);
  // The row may be gone by now (its call ended during the drag): the
  // destructor cleared the pointer then.
  draggedRow_ = nullptr;
}

void LocalCallListItem::TransferDroppedCall(const std::wstring& callId) {
  try {
    mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
    const auto dragged = calls ? calls->GetChannel(callId) : nullptr;
    if (!dragged || !channel_ || dragged == channel_) return;
    auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
    notice->AddMember((boost::wformat(Tr("Attended transfer: %1% to %2%")) % DisplayName(dragged) %
                       DisplayName(channel_))
                          .str());
    mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
    if (dragged->TransferTo(channel_) == mdl::ICallControl::OperationNotPossible) {
      BLOG_DEBUG(brisol::log_channel::gui) << L"Transfer of " << callId << L" not possible now";
    }
  } catch (const std::exception& e) {
    // Inside the toolkit's drop callback nothing may escape.
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
  }
}

}  // namespace gui
