/*
 * Serves the program's images, icons and sound and locale paths from one folder fixed at
 * construction. Both bitmap calls end in Load, which fills the cache, while icon bundles are read
 * from the file again at each call. DefaultFolder is static, so a caller can find the folder
 * before it builds a loader.
 */
#pragma once

#include <map>
#include <utility>

#include <boost/filesystem/path.hpp>

#include "ui/base/iresource_loader2.h"

namespace gui {

class ResourceLoader : public IResourceLoader2 {
 public:
  explicit ResourceLoader(const boost::filesystem::path& folder);

  // $VOZERUDIV_RESOURCES when set; else share/vozerudiv beside the
  // program's bin folder (an installed program); else the resources of the
  // source tree the program was built from.
  static boost::filesystem::path DefaultFolder();

  const wxBitmap& GetBitmap(const std::wstring& name, wxBitmapType type) override;
  const wxBitmap& GetScaledBitmap(const std::wstring& name, double scale) override;
  wxIconBundle GetIconBundle(const std::wstring& name, wxBitmapType type) override;
  wxIcon GetIcon(const std::wstring& name, wxBitmapType type, int width, int height) override;
  std::wstring GetSoundPath(const std::wstring& name) const override;
  std::wstring GetSoundsFolder() const override;
  std::wstring GetLocalesFolder() const override;
  bool FileExists(const std::wstring& name) const override;
  std::wstring GetUnpackedResourcesFolder() const override;
  wxAnimationCtrl* CreateAnimationCtrl(wxWindow* parent, int id, const std::wstring& name,
                                       int animationType) override;

 private:
  boost::filesystem::path Image(const std::wstring& name) const;
  wxBitmap& Load(const std::wstring& name, wxBitmapType type);
  // Sets the factor on the cached bitmap itself, so a later GetBitmap of the same @2x or @3x PNG
  // returns it with that factor.
  const wxBitmap& LoadScaled(const std::wstring& name, double factor);

  const boost::filesystem::path folder_;
  // Entries are never erased and map nodes do not move, so references handed out stay valid while
  // the loader lives.
  std::map<std::pair<std::wstring, int>, wxBitmap> bitmaps_;
};

}  // namespace gui
