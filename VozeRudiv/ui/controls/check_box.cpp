/*
 * Wraps a native check box or radio button in a panel, so that owners deal with one window, one id
 * and a small value interface. A click on the native control is handled by the panel, which
 * swallows that event and raises a new one of the same type under its own id. The factory
 * functions return the interface types, and the parent window owns the result.
 */
#include "ui/controls/check_box.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace gui {

namespace {

// Re-raises the inner control's event as the panel's own.
void Forward(wxPanel* panel, wxEventType type) {
  // The owner must see the panel's id and object, since the inner control was created with
  // wxID_ANY.
  wxCommandEvent own(type, panel->GetId());
  own.SetEventObject(panel);
  own.ResumePropagation(wxEVENT_PROPAGATE_MAX);
  // Goes to the panel's handler, not to the inner control, so the click handler bound there is not
  // entered again.
  panel->GetEventHandler()->ProcessEvent(own);
}

}  // namespace

ICheckBox::ICheckBox(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {}

IRadioButton::IRadioButton(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {}

ICheckBox* CreateCheckBox(wxWindow* parent, wxWindowID id, const wxString& label) {
  return new RealCheckBox(parent, id, label);
}

IRadioButton* CreateRadioButton(wxWindow* parent, wxWindowID id, const wxString&, const wxPoint&, const wxSize&, long) {
  // Only parent and id are used; label, position, size and style have no effect.
  return new RealRadioButton(parent, id);
}

RealCheckBox::RealCheckBox(wxWindow* parent, wxWindowID id, const wxString& label) : ICheckBox(parent, id) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(sizer);
  check_ = new wxCheckBox(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  sizer->Add(check_, 0, wxEXPAND);
  check_->Bind(wxEVT_CHECKBOX, &RealCheckBox::OnClick, this);
  Layout();
  Fit();
}

void RealCheckBox::SetValue(bool value) { check_->SetValue(value); }

bool RealCheckBox::GetValue() const { return check_->GetValue(); }

// Without Skip the native event ends here, so the owner gets one event per click.
void RealCheckBox::OnClick(wxCommandEvent&) { Forward(this, wxEVT_CHECKBOX); }

RealRadioButton::RealRadioButton(wxWindow* parent, wxWindowID id) : IRadioButton(parent, id) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(sizer);
  // wxRB_GROUP starts a new group, so checking this button does not uncheck a neighbouring one.
  radio_ = new wxRadioButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                             wxDefaultValidator, "radioButton");
  radio_->Bind(wxEVT_RADIOBUTTON, &RealRadioButton::OnButtonClick, this);
  sizer->Add(radio_, 0, 0, 0);
  Layout();
  Fit();
}

void RealRadioButton::SetValue(bool value) { radio_->SetValue(value); }

bool RealRadioButton::GetValue() const { return radio_->GetValue(); }

void RealRadioButton::OnButtonClick(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Click";
  // Set before forwarding, so a handler that calls GetValue reads true. Setting the value in code
  // raises no event.
  SetValue(true);
  Forward(this, wxEVT_RADIOBUTTON);
}

}  // namespace gui
