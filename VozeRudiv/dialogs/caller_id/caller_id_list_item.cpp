/*
 * Builds one row of the caller-id list from a routing entry and paints the entry's state into it.
 * The constructor creates the child controls empty, then Update fills them from the entry, and a
 * final Layout places them by the sizes Update set. Clicks on the children are passed to the row's
 * own handler.
 */
#include "dialogs/caller_id/caller_id_list_item.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "engine/callrouting/ioutbound_call_routing_entry.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/server_forms/caller_id_text.h"

namespace gui {

CallerIdListItem::CallerIdListItem(ListWindow* list,
                                   boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry,
                                   wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style, const wxString& name)
    : CallerIdItemBase(list, parent, wxHORIZONTAL, id, pos, size, style, name), entry_(std::move(entry)) {
  SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247)));
  CreateLayout();
}

void CallerIdListItem::CreateLayout() {
  auto* inner = new wxBoxSizer(wxHORIZONTAL);
  inner->Add(5, 0, 0, wxEXPAND | wxALL, 5);
  stateImage_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
  inner->Add(stateImage_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  label_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  inner->Add(label_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // The row's outer sizer is dereferenced here without a check, so the base constructor must
  // already have installed one.
  GetSizer()->Add(inner, 1, wxEXPAND | wxALL, 5);
  auto* right = new wxBoxSizer(wxVERTICAL);
  rightImage_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
  right->Add(rightImage_, 0, wxALIGN_RIGHT | wxALL, 5);
  GetSizer()->Add(right, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // wxWidgets does not propagate mouse events to the parent window, so without these bindings a
  // click on the text or a picture would never reach the row.
  for (wxWindow* child : {static_cast<wxWindow*>(stateImage_), static_cast<wxWindow*>(label_),
                          static_cast<wxWindow*>(rightImage_)}) {
    child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  }
  Update();
  Layout();
}

void CallerIdListItem::Update() {
  // A missing entry counts as not in use.
  const bool inUse = entry_ && entry_->IsActive();
  label_->SetLabel(GetCallerIdText(entry_));
  stateImage_->SetBitmap(ControlLook().GetBitmap(inUse ? L"check.png" : L"empty_20x20.png"));
  // Heard by its line, the check mark as the row's state.
  SetAccessibleName(*this, label_->GetLabel());
  SetAccessibleState(*this, AccessibleState::Checked, inUse);
  // With wxST_NO_AUTORESIZE the label keeps its size when its text changes, so its minimum width
  // is set by hand; -1 leaves the height free.
  label_->SetMinSize(wxSize(label_->GetBestSize().x, -1));
}

}  // namespace gui
