#pragma once

#include <memory>
#include <string>

#include <wx/generic/statbmpg.h>

namespace mdl {
class AsyncExec;
}

namespace gui {

// A busy indicator cycling through the pictures <prefix>1.png to 12.png,
// one every 41 ms ("throbber_" or "throbber_small_").
//
// It draws its pictures itself: the toolkit's own picture control lays the
// whole window out again at every change of picture, which cost a
// searching heading some 4 % of a core. While it is not on the screen (its
// tab or its panel hidden) it does not step; it goes on, where it was, as
// soon as it is drawn again.
class wxThrobberControl : public wxGenericStaticBitmap {
 public:
  static constexpr int kFrames = 12;
  static constexpr int kFrameMs = 41;

  wxThrobberControl(wxWindow* parent, bool small);
  ~wxThrobberControl() override;

  // Restarts at the first picture; `show` shows the control first.
  void Start(bool show);
  // Stays on the picture shown last; `hide` hides the control.
  void Stop(bool hide);
  bool IsRunning() const { return running_; }
  int GetFrame() const { return frame_; }
  // Whether a step is due (false while running off the screen).
  bool IsStepping() const { return static_cast<bool>(step_); }

 private:
  void ShowFrame(int frame);
  void ShowNextFrame();
  void ArmStep();
  void OnPaint(wxPaintEvent& event);

  std::wstring prefix_;
  int frame_ = 1;
  bool running_ = false;
  std::unique_ptr<mdl::AsyncExec> step_;
};

}  // namespace gui
