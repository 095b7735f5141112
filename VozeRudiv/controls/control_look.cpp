/*
 * Gives controls their pictures, style colours and branding flags through one replaceable
 * interface. ControlLook() picks the source anew on each call: a look installed with
 * SetControlLook first, then the program's own once GUI services exist, else a built-in one
 * without pictures.
 */
#include "controls/control_look.h"

#include <stdexcept>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "app/igui_services.h"
#include "app/iresource_loader2.h"
#include "app/style_colour.h"
#include "brisolutils/text_conversions.h"
#include "engine/settings/iapp_services.h"
#include "settings/app_settings.h"

namespace gui {

namespace {

class NoPictures : public IControlLook {
 public:
  const wxBitmap& GetBitmap(const std::wstring& name) override {
    // There is no bitmap to return a reference to, so any picture asked for here ends in an
    // exception, the scaled ones too.
    throw std::invalid_argument("Image file " + brisol::WideToUtf8(name) + " not found");
  }
  const wxBitmap& GetScaledBitmap(const std::wstring& name, double) override { return GetBitmap(name); }
  wxColour GetStyleColour(const std::wstring&, const wxColour& defaultColour) override { return defaultColour; }
  bool IsBrandingDark() override { return false; }
  bool IsHeaderBrandingDark() override { return false; }
};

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
    // The qualifier is needed: without it the name finds this very method, and the call would
    // recurse without end.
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
  static const AppSettings* Branding() {
    // Without application services or settings both branding flags read as false.
    mdl::IAppServices* app = GetAppServices();
    return app ? app->GetAppSettings() : nullptr;
  }
  IGuiServices& services_;
};

NoPictures s_builtIn;
IControlLook* s_look = nullptr;

}  // namespace

// The pointer is not owned: the look must outlive its use here, and null goes back to the default
// choice.
void SetControlLook(IControlLook* look) { s_look = look; }

IControlLook& ControlLook() {
  if (s_look) return *s_look;
  if (IGuiServices* services = GetGuiServices()) {
    // Built on the first call that gets here and bound to that call's services from then on.
    static ProgramLook program(*services);
    return program;
  }
  return s_builtIn;
}

}  // namespace gui
