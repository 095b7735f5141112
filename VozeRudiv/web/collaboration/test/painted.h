#pragma once
// The web engine paints in its own time after the page's text is there:
// screenshots are taken until two in a row show the same amount of text.

#include <chrono>
#include <string>

#include <wx/image.h>
#include <wx/window.h>

#include "gui/pump.h"
#include "gui/screenshot.h"

namespace collabtest {

inline bool SavePainted(wxWindow& window, const std::string& name) {
  long last = -1;
  return testsupport::gui::PumpUntil(
      [&] {
        const wxImage image(testsupport::gui::SaveScreenshot(window, name).string());
        long dark = 0;
        const unsigned char* p = image.GetData();
        for (long i = 0, n = long(image.GetWidth()) * image.GetHeight(); i < n; ++i, p += 3) {
          if (p[0] + p[1] + p[2] < 300) ++dark;
        }
        const bool settled = dark > 200 && dark == last;
        last = dark;
        return settled;
      },
      std::chrono::seconds(15));
}

}  // namespace collabtest
