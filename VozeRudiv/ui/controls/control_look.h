#pragma once

#include <string>

class wxBitmap;
class wxColour;
class wxWindow;

namespace gui {

// Where the controls take their pictures, theme colours and branding flags.
// The application installs one over its resource loader and branding at
// start-up; tests install their own. Pictures are PNG files of the
// program's images, named by their full file name.
class IControlLook {
 public:
  virtual ~IControlLook() = default;

  // Cached per name; throws std::invalid_argument ("Image file <name> not
  // found") for a picture that does not load.
  virtual const wxBitmap& GetBitmap(const std::wstring& name) = 0;
  // The "@3x.png" or "@2x.png" variant of the name (".png" removed) where the
  // scale asks for one and it exists, with that scale factor (drawn at the
  // plain picture's size, with the screen's pixels), else name + ".png";
  // throws as GetBitmap.
  virtual const wxBitmap& GetScaledBitmap(const std::wstring& name, double scale) = 0;
  // The branding's colour "colours/" + key when it parses, else the default.
  virtual wxColour GetStyleColour(const std::wstring& key, const wxColour& defaultColour) = 0;
  virtual bool IsBrandingDark() = 0;
  virtual bool IsHeaderBrandingDark() = 0;
};

// Not owned; must outlive every control. The program installs its own with
// gui::InstallProgramLook (controls/program_look.h). Without one: no pictures
// (every GetBitmap throws), the default colours and a light branding.
void SetControlLook(IControlLook* look);
IControlLook& ControlLook();

// The picture of the file ("<stem>.png") for the window's screen: on a
// high-DPI one its @2x or @3x form where there is one, so it is sharp
// and as large as the plain picture. Throws as IControlLook::GetBitmap.
const wxBitmap& ScreenPicture(const wxWindow& window, const std::wstring& fileName);

}  // namespace gui
