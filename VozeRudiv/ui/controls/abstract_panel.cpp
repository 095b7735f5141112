#include "ui/controls/abstract_panel.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>

// Only the page's inline sizer accessor is used: the controls do not link
// the tab control.
#include "ui/tabs/tab_page.h"

namespace gui {

wxBEGIN_EVENT_TABLE(AbstractPanel, wxPanel)
  EVT_BUTTON(AbstractPanel::kFoldButtonId, AbstractPanel::OnFold)
wxEND_EVENT_TABLE()

AbstractPanel::AbstractPanel(AbstractPanel* parent, int orientation, int stretch) {
  Init(parent, orientation, parent->GetBoxSizer(), stretch);
}

AbstractPanel::AbstractPanel(AbstractPanel* parent, wxSizer* sizer, int orientation) {
  Init(parent, orientation, sizer ? sizer : parent->GetBoxSizer(), orientation);
}

AbstractPanel::AbstractPanel(AbstractPanel* parent, wxSizer* sizer, int orientation, int stretch) {
  Init(parent, orientation, sizer ? sizer : parent->GetBoxSizer(), stretch);
}

AbstractPanel::AbstractPanel(wxWindow* parent, wxSizer* sizer, int orientation, int stretch) {
  Init(parent, orientation, sizer, stretch);
}

AbstractPanel::AbstractPanel(TabPage* parent, int orientation, int stretch) {
  Init(parent, orientation, parent->GetMainSizer(), stretch);
}

AbstractPanel::Placement AbstractPanel::PlacementIn(int sizerOrientation, int stretch) {
  if (sizerOrientation == wxVERTICAL) {
    return {(stretch & wxVERTICAL) ? 1 : 0, (stretch & wxHORIZONTAL) ? wxEXPAND : 0};
  }
  return {(stretch & wxHORIZONTAL) ? 1 : 0, (stretch & wxVERTICAL) ? wxEXPAND : 0};
}

void AbstractPanel::Init(wxWindow* parent, int orientation, wxSizer* join, int stretch) {
  Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  box_ = new wxBoxSizer(orientation);
  SetSizer(box_, true);
  if (!join) return;
  auto* box = dynamic_cast<wxBoxSizer*>(join);
  const int joinOrientation = box ? box->GetOrientation() : wxHORIZONTAL;
  const Placement p = PlacementIn(joinOrientation, stretch);
  join->Add(this, p.proportion, p.flags, 0);
}

void AbstractPanel::AddSizer(wxSizer* sizer, const wxSizerFlags& flags) { GetSizer()->Add(sizer, flags); }

void AbstractPanel::OnFold(wxCommandEvent&) {
  const bool state = !folded_;
  if (foldButton_) foldButton_->SetBitmapLabel(state ? foldedTrue_ : foldedFalse_);
  OnFoldStateChanged(state);
  folded_ = state;
}

}  // namespace gui
