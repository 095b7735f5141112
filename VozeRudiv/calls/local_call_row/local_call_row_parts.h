// What the local call row's parts share: the translation and format
// helpers, the call's pictures, the questions about the call several of
// them ask, and the drop target that takes another row's call (made with
// the row, served by its drag and drop).
#pragma once

#include <exception>
#include <string>

#include <boost/format.hpp>
#include <boost/shared_ptr.hpp>
#include <wx/dnd.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/icall_manager.h"
#include "engine/call/iintercom_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/icontact.h"
#include "ui/base/translate.h"
#include "ui/controls/control_look.h"
#include "ui/controls/drag_data_objects.h"

namespace gui {

namespace call_row_parts {

using State = mdl::ILocalCallChannel::State;

const wchar_t* const kShowTargetKey = L"/general/show-ext-target";

using gui::Tr;

// The account's ad-hoc conference; empty outside the program.
inline boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> AdHocConference() {
  mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
  return calls ? calls->GetAdHocConfChannel() : nullptr;
}

// A translated text with one "%1%"; a catalogue entry with the wrong number
// of placeholders is logged and gives the text without the name.
inline std::wstring Format(const char* text, const std::wstring& argument) {
  const std::wstring pattern = Tr(text);
  try {
    return (boost::wformat(pattern) % argument).str();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    return pattern;
  }
}

// The picture for the row's screen (the @2x form on a high-DPI one).
inline const wxBitmap& Picture(const wxWindow& row, const std::wstring& name) { return ScreenPicture(row, name); }

inline std::wstring DisplayName(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  const auto contact = channel ? channel->GetContact() : nullptr;
  return contact ? contact->GetDisplayName() : std::wstring();
}

inline bool IsIntercom(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  return dynamic_cast<const mdl::IIntercomChannel*>(channel.get()) != nullptr;
}

// The hold toggle treats a call held for a transfer as held.
inline bool IsHeldState(int state) { return state == State::StateOnHold || state == State::StateTransferring; }

inline bool CanHold(mdl::ILocalCallChannel& channel) {
  return channel.CanHold() == mdl::ICallControl::OperationPending;
}

inline bool CanResume(const mdl::ILocalCallChannel& channel) { return channel.IsOnLocalHold(); }

// The transfer flags of the next transfer's target pick.
inline void SetTransferFlags(bool bypassDiversion, bool toVoicemail) {
  if (mdl::ICallManager* calls = GetCallRowServices().callManager) {
    mdl::NextCallOptions& options = calls->GetNextCallOptions();
    options.transferBypassDiversion = bypassDiversion;
    options.transferToVoicemail = toVoicemail;
  }
}

}  // namespace call_row_parts

// Another row's call dropped here. The data names the call by id; the call
// is looked up again, so one that ended during the drag is not found.
class LocalCallListItem::DropTarget : public wxDropTarget {
 public:
  explicit DropTarget(LocalCallListItem* row) : row_(row) { SetDataObject(new TransferDataObject()); }

  wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult proposed) override {
    return draggedRow_ == row_ ? wxDragNone : (proposed == wxDragNone ? wxDragNone : wxDragMove);
  }
  bool OnDrop(wxCoord, wxCoord) override {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Drop";
    return draggedRow_ != row_;
  }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult proposed) override {
    if (!GetData()) return wxDragNone;
    const auto* data = dynamic_cast<const TransferDataObject*>(GetDataObject());
    if (!data || data->GetId().empty()) return wxDragNone;
    row_->TransferDroppedCall(data->GetId());
    return proposed;
  }

 private:
  LocalCallListItem* row_;
};

}  // namespace gui
