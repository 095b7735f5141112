/*
 * Holds the one look that the controls share and falls back to a built-in one without pictures
 * while none is installed. Callers reach it through ControlLook on each use, so a newly installed
 * look applies to later lookups, while colours or pictures already copied by a control stay as
 * they were.
 */
#include "ui/controls/control_look.h"

#include <stdexcept>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/window.h>

#include "brisolutils/text_conversions.h"
#include "ui/controls/focus_look.h"

namespace gui {

namespace {

class NoPictures : public IControlLook {
 public:
  const wxBitmap& GetBitmap(const std::wstring& name) override {
    throw std::invalid_argument("Image file " + brisol::WideToUtf8(name) + " not found");
  }
  // Puts the extension back, so the error names the full file.
  const wxBitmap& GetScaledBitmap(const std::wstring& name, double) override { return GetBitmap(name + L".png"); }
  wxColour GetStyleColour(const std::wstring&, const wxColour& defaultColour) override { return defaultColour; }
  bool IsBrandingDark() override { return false; }
  bool IsHeaderBrandingDark() override { return false; }
};

NoPictures s_builtIn;
IControlLook* s_look = nullptr;

}  // namespace

void SetControlLook(IControlLook* look) {
  // Stored first, because MarkNativeButtonFocus reads its colour through ControlLook. Null brings
  // back the built-in look.
  s_look = look;
  // The toolkit's buttons take the look's focus colour too.
  MarkNativeButtonFocus();
}

IControlLook& ControlLook() { return s_look ? *s_look : s_builtIn; }

const wxBitmap& ScreenPicture(const wxWindow& window, const std::wstring& fileName) {
  const std::wstring suffix = L".png";
  // Strictly longer, so a bare ".png" with no stem does not count.
  const bool png = fileName.size() > suffix.size() &&
                   fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
  if (!png) return ControlLook().GetBitmap(fileName);
  // "call.png" on a screen of scale 2 asks for "call" at 2.0.
  return ControlLook().GetScaledBitmap(fileName.substr(0, fileName.size() - suffix.size()),
                                       window.GetContentScaleFactor());
}

}  // namespace gui
