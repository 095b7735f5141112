#pragma once

#include <memory>
#include <string>

#include <wx/statbmp.h>

namespace mdl {
class AsyncExec;
}

namespace gui {

// A busy indicator cycling through the pictures <prefix>1.png to 12.png,
// one every 41 ms ("throbber_" or "throbber_small_").
class wxThrobberControl : public wxStaticBitmap {
 public:
  static constexpr int kFrames = 12;
  static constexpr int kFrameMs = 41;

  wxThrobberControl(wxWindow* parent, bool small);
  ~wxThrobberControl() override;

  // Restarts at the first picture; `show` shows the control first.
  void Start(bool show);
  // Stays on the picture shown last; `hide` hides the control.
  void Stop(bool hide);
  bool IsRunning() const { return static_cast<bool>(step_); }
  int GetFrame() const { return frame_; }

 private:
  void ShowFrame(int frame);
  void ShowNextFrame();

  std::wstring prefix_;
  int frame_ = 1;
  std::unique_ptr<mdl::AsyncExec> step_;
};

}  // namespace gui
