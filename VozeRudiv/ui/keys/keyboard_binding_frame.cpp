#include "ui/keys/keyboard_binding_frame.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "ui/keys/key_binding_prompts.h"
#include "ui/keys/keyboard_binding_panel.h"

namespace gui {

KeyboardBindingFrame::KeyboardBindingFrame(wxWindow* parent, AcceleratorHelper& helper,
                                           std::unique_ptr<IKeyBindingPrompts> prompts)
    : wxDialog(parent, wxID_ANY, _("Edit keyboard bindings")) {
  panel_ = new KeyboardBindingPanel(this, helper, std::move(prompts));
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 0);
  sizer->AddSpacer(15);
  SetSizer(sizer);
  sizer->Fit(this);
  // Escape is the Close button (which also saves): the dialog has no
  // Cancel, and the toolkit's Escape closes only by one.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    wxWindow* close = panel_->GetCloseButton();
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() || close == nullptr || !close->IsEnabled()) {
      event.Skip();
      return;
    }
    wxCommandEvent click(wxEVT_BUTTON, close->GetId());
    click.SetEventObject(close);
    close->GetEventHandler()->ProcessEvent(click);
  });
  Centre(wxBOTH);
}

KeyboardBindingFrame::~KeyboardBindingFrame() = default;

}  // namespace gui
