/*
 * Connects the controls' look interface to the program's services. Pictures come from the resource
 * loader and colours from the style lookup, while the branding flags are read from the application
 * settings at each call. InstallProgramLook creates the one adapter and registers it.
 */
#include "ui/controls/program_look.h"

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "engine/settings/iapp_services.h"
#include "settings/app_settings.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "ui/base/style_colour.h"
#include "ui/controls/control_look.h"

namespace gui {

namespace {

// Inside the program: its resource loader, the branding's colours and flags.
class ProgramLook : public IControlLook {
 public:
  explicit ProgramLook(IGuiServices& services) : services_(services) {}
  const wxBitmap& GetBitmap(const std::wstring& name) override {
    return services_.GetResourceLoader().GetBitmap(name, wxBITMAP_TYPE_PNG);
  }
  const wxBitmap& GetScaledBitmap(const std::wstring& name, double scale) override {
    return services_.GetResourceLoader().GetScaledBitmap(name, scale);
  }
  wxColour GetStyleColour(const std::wstring& key, const wxColour& defaultColour) override {
    // The qualifier is needed: the bare name would find this method and call itself without end.
    return gui::GetStyleColour(key, defaultColour);
  }
  bool IsBrandingDark() override {
    const AppSettings* branding = Branding();
    return branding && branding->IsBrandingDark();
  }
  bool IsHeaderBrandingDark() override {
    const AppSettings* branding = Branding();
    return branding && branding->IsHeaderBrandingDark();
  }

 private:
  // Without application services there are no settings, and both dark flags then read false.
  static const AppSettings* Branding() {
    mdl::IAppServices* app = GetAppServices();
    return app ? app->GetAppSettings() : nullptr;
  }
  IGuiServices& services_;
};

}  // namespace

void InstallProgramLook() {
  IGuiServices* services = GetGuiServices();
  if (!services) return;
  // Static because SetControlLook gets a bare pointer. A later call registers the same object,
  // still bound to the services of the first.
  static ProgramLook look(*services);
  SetControlLook(&look);
}

}  // namespace gui
