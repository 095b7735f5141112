#pragma once

#include <wx/colour.h>
#include <wx/string.h>

class wxStaticText;
class wxWindow;

namespace mdl {
class ISettingsManager;
}

namespace gui {

class ICheckBox;

// What the preferences pages share of their look and their reading.
// The pages' text colour: the theme's "preference-dialog-static-text".
wxColour PageTextColour();
// A static text named "staticText" in the colour.
wxStaticText* MakePageText(wxWindow* parent, const wxString& label, const wxColour& colour = PageTextColour());
// The program's check box in the page colour, ticked as told.
ICheckBox* MakePageCheckBox(wxWindow* parent, const wxString& label, bool value);
// An integer setting counts as ticked only when it is exactly 1.
bool IntIsOne(const mdl::ISettingsManager& settings, const wchar_t* key, int defaultValue);

}  // namespace gui
