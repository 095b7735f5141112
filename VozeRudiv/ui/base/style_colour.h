#pragma once

#include <string>

#include <wx/colour.h>

namespace mdl {
class IAppSettings;
}

namespace gui {

// The branding's colour "colours/<key>" when it is there and parses as a
// colour ("#0072BC", "rgb(0,114,188)", a colour name), else the default.
wxColour GetStyleColour(const mdl::IAppSettings& branding, const std::wstring& key, const wxColour& defaultColour);
// The same with the running application's branding (the default without one).
wxColour GetStyleColour(const std::wstring& key, const wxColour& defaultColour);

}  // namespace gui
