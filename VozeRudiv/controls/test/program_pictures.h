#pragma once
// The program's own pictures in a test's look, so that screenshots look
// like the program. The including source defines VOZERUDIV_RESOURCES_SOURCE.

#include <filesystem>

#include <wx/image.h>

#include "test_look.h"

namespace testlook {

inline void LoadProgramPictures(TestLook& look) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const std::filesystem::path folder = std::filesystem::path(VOZERUDIV_RESOURCES_SOURCE) / "images";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    wxImage image(entry.path().string(), wxBITMAP_TYPE_PNG);
    if (image.IsOk()) look.Set(entry.path().filename().wstring(), wxBitmap(image));
  }
}

}  // namespace testlook
