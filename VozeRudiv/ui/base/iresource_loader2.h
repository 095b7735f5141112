#pragma once

#include <string>

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

class wxAnimationCtrl;
class wxWindow;

namespace gui {

// The program's images, icons, sounds and translations, from its resource
// folder (images/, sounds/, locales/ and the icon files at its top).
// Lives as long as the application. GUI thread.
class IResourceLoader2 {
 public:
  virtual ~IResourceLoader2() = default;

  // The image file in images/, loaded at the first request and cached by
  // name and type. Throws std::invalid_argument ("Image file <name> not
  // found") when it does not load as a valid bitmap; nothing is cached then.
  virtual const wxBitmap& GetBitmap(const std::wstring& name, wxBitmapType type) = 0;
  // The @3x or @2x variant of a PNG when the scale asks for it and the
  // folder has it, else the plain one (with GetBitmap's failure).
  virtual const wxBitmap& GetScaledBitmap(const std::wstring& name, double scale) = 0;
  // Throws std::invalid_argument ("Icon bundle file <name> not found or
  // empty") when the file gives no icon.
  virtual wxIconBundle GetIconBundle(const std::wstring& name, wxBitmapType type) = 0;
  // The bundle's icon closest to the size (the nearest larger one); with
  // wxDefaultCoord for both, the one of the desktop's icon size, or the
  // bundle's first.
  virtual wxIcon GetIcon(const std::wstring& name, wxBitmapType type, int width, int height) = 0;
  virtual std::wstring GetSoundPath(const std::wstring& name) const = 0;
  virtual std::wstring GetSoundsFolder() const = 0;
  virtual std::wstring GetLocalesFolder() const = 0;
  // Whether images/ has the file.
  virtual bool FileExists(const std::wstring& name) const = 0;
  // The resource folder itself.
  virtual std::wstring GetUnpackedResourcesFolder() const = 0;
  // An animation control (no border, name "animationctrl") with the file of
  // images/ loaded, not yet playing.
  virtual wxAnimationCtrl* CreateAnimationCtrl(wxWindow* parent, int id, const std::wstring& name,
                                               int animationType) = 0;
};

}  // namespace gui
