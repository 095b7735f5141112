#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "ui/controls/control_look.h"

namespace testlook {

// Pictures made on the spot: a solid square per name (its colour follows
// the name, so two pictures never look alike), unless the test gave one.
// Names in `missing` fail as a missing file does. Installs itself for the
// life of the object.
class TestLook : public gui::IControlLook {
 public:
  TestLook();
  ~TestLook() override;

  const wxBitmap& GetBitmap(const std::wstring& name) override;
  const wxBitmap& GetScaledBitmap(const std::wstring& name, double scale) override;
  wxColour GetStyleColour(const std::wstring& key, const wxColour& defaultColour) override;
  bool IsBrandingDark() override { return dark; }
  bool IsHeaderBrandingDark() override { return headerDark; }

  void Set(const std::wstring& name, const wxBitmap& bitmap) { bitmaps_[name] = bitmap; }
  // Every PNG file of the folder under its file name: the program's own
  // pictures, so that screenshots look like the program.
  void SetAllFrom(const std::string& folder);
  // A solid picture of that size and colour, with an alpha channel.
  static wxBitmap Solid(int width, int height, const wxColour& colour);

  std::set<std::wstring> missing;
  std::map<std::wstring, wxColour> colours;
  bool dark = false;
  bool headerDark = false;
  int side = 20;
  std::vector<std::wstring> asked;

 private:
  std::map<std::wstring, wxBitmap> bitmaps_;
};

// Every PNG file of the folder (the program's images) as the picture of its
// file name, so that screenshots look like the program.
void LoadPictures(TestLook& look, const std::filesystem::path& folder);

}  // namespace testlook
