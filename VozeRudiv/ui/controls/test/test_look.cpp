/*
 * Supplies controls under test with pictures and colours held in memory, and is the installed look
 * from its construction to its destruction. A picture request is first recorded, then refused if
 * the name is listed as missing, then answered from the map, which gains a solid square for a name
 * not seen before. The destructor installs null, not the look before it, so two looks must not
 * overlap.
 */
#include "test_look.h"

#include <filesystem>
#include <functional>
#include <stdexcept>

#include <wx/image.h>

#include "brisolutils/text_conversions.h"

namespace testlook {

TestLook::TestLook() { gui::SetControlLook(this); }

void TestLook::SetAllFrom(const std::string& folder) {
  // Without a PNG handler wxImage can't load these files; wxImage owns the handler once it is
  // added.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    wxImage image(entry.path().string(), wxBITMAP_TYPE_PNG);
    if (image.IsOk()) Set(entry.path().filename().wstring(), wxBitmap(image));
  }
}

TestLook::~TestLook() { gui::SetControlLook(nullptr); }

wxBitmap TestLook::Solid(int width, int height, const wxColour& colour) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  image.InitAlpha();
  return wxBitmap(image);
}

const wxBitmap& TestLook::GetBitmap(const std::wstring& name) {
  asked.push_back(name);
  if (missing.count(name)) throw std::invalid_argument("Image file " + brisol::WideToUtf8(name) + " not found");
  auto it = bitmaps_.find(name);
  if (it == bitmaps_.end()) {
    // The low three bytes of the hash become the colour: 0x030201 gives red 1, green 2, blue 3.
    const std::size_t h = std::hash<std::wstring>()(name);
    it = bitmaps_.emplace(name, Solid(side, side, wxColour(h & 0xff, (h >> 8) & 0xff, (h >> 16) & 0xff))).first;
  }
  return it->second;
}

const wxBitmap& TestLook::GetScaledBitmap(const std::wstring& name, double scale) {
  // The larger factor is tried first, and only pictures already stored count. Scale 2.5 takes a
  // stored @2x picture, 3.0 without an @3x one does too, and 1.5 gets the plain picture.
  for (auto [factor, suffix] : {std::pair{3.0, L"@3x.png"}, std::pair{2.0, L"@2x.png"}}) {
    if (scale >= factor && bitmaps_.count(name + suffix)) {
      // Called for its effects: it records the request and throws for a missing name.
      GetBitmap(name + suffix);
      // As the program's loader: drawn at the plain picture's size.
      wxBitmap& bitmap = bitmaps_[name + suffix];
      if (bitmap.GetScaleFactor() != factor) bitmap.SetScaleFactor(factor);
      return bitmap;
    }
  }
  return GetBitmap(name + L".png");
}

wxColour TestLook::GetStyleColour(const std::wstring& key, const wxColour& defaultColour) {
  auto it = colours.find(key);
  return it == colours.end() ? defaultColour : it->second;
}

void LoadPictures(TestLook& look, const std::filesystem::path& folder) { look.SetAllFrom(folder.string()); }

}  // namespace testlook
