/*
 * Reads a colour from the branding and gives the caller's default wherever a step fails: no
 * services, no settings, no text or text that does not parse. The overload without a branding
 * finds the running application's and calls the other.
 */
#include "ui/base/style_colour.h"

#include "engine/settings/iapp_services.h"
#include "settings/app_settings.h"

namespace gui {

wxColour GetStyleColour(const mdl::IAppSettings& branding, const std::wstring& key, const wxColour& defaultColour) {
  const std::wstring text = branding.GetString(L"colours/" + key, std::wstring());
  wxColour colour;
  if (text.empty() || !colour.Set(wxString(text)) || !colour.IsOk()) {
    return defaultColour;
  }
  return colour;
}

wxColour GetStyleColour(const std::wstring& key, const wxColour& defaultColour) {
  mdl::IAppServices* services = GetAppServices();
  if (services == nullptr || services->GetAppSettings() == nullptr) {
    return defaultColour;
  }
  return GetStyleColour(*services->GetAppSettings(), key, defaultColour);
}

}  // namespace gui
