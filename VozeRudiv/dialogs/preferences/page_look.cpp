#include "dialogs/preferences/page_look.h"

#include <wx/stattext.h>

#include "engine/settings/isettings_manager.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_look.h"

namespace gui {

wxColour PageTextColour() { return ControlLook().GetStyleColour(L"preference-dialog-static-text", *wxBLACK); }

wxStaticText* MakePageText(wxWindow* parent, const wxString& label, const wxColour& colour) {
  auto* text = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  text->SetForegroundColour(colour);
  return text;
}

ICheckBox* MakePageCheckBox(wxWindow* parent, const wxString& label, bool value) {
  ICheckBox* box = CreateCheckBox(parent, wxID_ANY, label);
  box->SetValue(value);
  box->SetForegroundColour(PageTextColour());
  return box;
}

bool IntIsOne(const mdl::ISettingsManager& settings, const wchar_t* key, int defaultValue) {
  return settings.GetInt(key, defaultValue) == 1;
}

}  // namespace gui
