#pragma once

#include <functional>
#include <memory>

#include <wx/image.h>
#include <wx/window.h>

namespace testsupport::gui {

// Reads what each paint of a window's top-level window drew over that
// window, as it drew it, before the picture reaches the screen: the
// toolkit draws a frame into a buffer and shows it whole, so a picture read
// from the screen between frames misses most of them (a state drawn for a
// few milliseconds was seen once in about a thousand reads). Only paints
// that redraw the whole of the window are read; `each` gets their picture
// of it. Reading stops with this object.
class PaintReader {
 public:
  PaintReader(wxWindow& window, std::function<void(const wxImage&)> each);
  ~PaintReader();
  PaintReader(const PaintReader&) = delete;
  PaintReader& operator=(const PaintReader&) = delete;

  // The paints read so far.
  int Count() const;

 private:
  struct Hook;
  std::unique_ptr<Hook> hook_;
};

}  // namespace testsupport::gui
