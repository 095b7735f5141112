#include "ui/base/resource_loader.h"

#include <cstdlib>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <wx/animate.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "brisolutils/text_conversions.h"

namespace gui {
namespace fs = boost::filesystem;

namespace {

std::wstring WithoutPngSuffix(const std::wstring& name) {
  const std::wstring suffix = L".png";
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

wxString ToWx(const fs::path& path) { return wxString::FromUTF8(path.string()); }

// The running program's file. Asked for before the application object
// exists too (the branding's library filter, the crash reporter), where the
// toolkit's standard paths may not be asked yet.
fs::path ProgramFile() {
  boost::system::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) return self;
  return wxTheApp != nullptr ? fs::path(wxStandardPaths::Get().GetExecutablePath().utf8_string()) : fs::path();
}

}  // namespace

ResourceLoader::ResourceLoader(const fs::path& folder) : folder_(folder) {}

fs::path ResourceLoader::DefaultFolder() {
  if (const char* given = std::getenv("VOZERUDIV_RESOURCES"); given != nullptr && *given != '\0') {
    return given;
  }
  const fs::path program = ProgramFile();
  const fs::path installed = program.parent_path().parent_path() / "share" / "vozerudiv";
  boost::system::error_code error;
  if (fs::is_directory(installed / "images", error)) {
    return installed;
  }
  return VOZERUDIV_SOURCE_RESOURCES;
}

fs::path ResourceLoader::Image(const std::wstring& name) const { return folder_ / "images" / fs::path(name); }

const wxBitmap& ResourceLoader::GetBitmap(const std::wstring& name, wxBitmapType type) { return Load(name, type); }

wxBitmap& ResourceLoader::Load(const std::wstring& name, wxBitmapType type) {
  const auto key = std::make_pair(name, static_cast<int>(type));
  if (const auto found = bitmaps_.find(key); found != bitmaps_.end()) {
    return found->second;
  }
  wxBitmap bitmap;
  // A file that does not load is the caller's to report, not a log window's.
  const wxLogNull quiet;
  boost::system::error_code error;
  if (!fs::is_regular_file(Image(name), error) || !bitmap.LoadFile(ToWx(Image(name)), type) || !bitmap.IsOk()) {
    throw std::invalid_argument("Image file " + brisol::WideToUtf8(name) + " not found");
  }
  return bitmaps_.emplace(key, bitmap).first->second;
}

const wxBitmap& ResourceLoader::GetScaledBitmap(const std::wstring& name, double scale) {
  const std::wstring base = WithoutPngSuffix(name);
  if (scale >= 3 && FileExists(base + L"@3x.png")) {
    return LoadScaled(base + L"@3x.png", 3);
  }
  if (scale >= 2 && FileExists(base + L"@2x.png")) {
    return LoadScaled(base + L"@2x.png", 2);
  }
  return GetBitmap(base + L".png", wxBITMAP_TYPE_PNG);
}

// The toolkit draws a bitmap of scale factor 2 at half its pixel size, so the
// @2x picture takes the plain one's place in a layout with four times its
// pixels; read as an ordinary bitmap it would come out twice as large.
const wxBitmap& ResourceLoader::LoadScaled(const std::wstring& name, double factor) {
  wxBitmap& bitmap = Load(name, wxBITMAP_TYPE_PNG);
  if (bitmap.GetScaleFactor() != factor) bitmap.SetScaleFactor(factor);
  return bitmap;
}

wxIconBundle ResourceLoader::GetIconBundle(const std::wstring& name, wxBitmapType type) {
  wxIconBundle bundle;
  const wxLogNull quiet;
  boost::system::error_code error;
  if (fs::is_regular_file(folder_ / fs::path(name), error)) {
    bundle = wxIconBundle(ToWx(folder_ / fs::path(name)), type);
  }
  if (!bundle.IsOk() || bundle.IsEmpty()) {
    throw std::invalid_argument("Icon bundle file " + brisol::WideToUtf8(name) + " not found or empty");
  }
  return bundle;
}

wxIcon ResourceLoader::GetIcon(const std::wstring& name, wxBitmapType type, int width, int height) {
  const wxIconBundle bundle = GetIconBundle(name, type);
  // No size is the desktop's own, which the bundle finds only by that rule.
  if (width == wxDefaultCoord && height == wxDefaultCoord) return bundle.GetIcon(wxDefaultSize);
  return bundle.GetIcon(wxSize(width, height), wxIconBundle::FALLBACK_NEAREST_LARGER);
}

std::wstring ResourceLoader::GetSoundPath(const std::wstring& name) const {
  return (folder_ / "sounds" / fs::path(name)).wstring();
}

std::wstring ResourceLoader::GetSoundsFolder() const { return (folder_ / "sounds").wstring(); }

std::wstring ResourceLoader::GetLocalesFolder() const { return (folder_ / "locales").wstring(); }

bool ResourceLoader::FileExists(const std::wstring& name) const {
  boost::system::error_code error;
  return fs::is_regular_file(Image(name), error);
}

std::wstring ResourceLoader::GetUnpackedResourcesFolder() const { return folder_.wstring(); }

wxAnimationCtrl* ResourceLoader::CreateAnimationCtrl(wxWindow* parent, int id, const std::wstring& name,
                                                     int animationType) {
  auto* control = new wxAnimationCtrl(parent, id, wxNullAnimation, wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_NONE, "animationctrl");
  control->LoadFile(ToWx(Image(name)), static_cast<wxAnimationType>(animationType));
  return control;
}

}  // namespace gui
