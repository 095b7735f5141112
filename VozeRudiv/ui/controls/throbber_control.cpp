#include "ui/controls/throbber_control.h"

#include "brisolutils/async_exec.h"
#include "ui/controls/control_look.h"

namespace gui {

wxThrobberControl::wxThrobberControl(wxWindow* parent, bool small)
    : wxStaticBitmap(parent, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
      prefix_(small ? L"throbber_small_" : L"throbber_") {
  ShowFrame(1);
}

wxThrobberControl::~wxThrobberControl() = default;

void wxThrobberControl::ShowFrame(int frame) {
  frame_ = frame;
  SetBitmap(ControlLook().GetBitmap(prefix_ + std::to_wstring(frame) + L".png"));
}

void wxThrobberControl::Start(bool show) {
  if (show) Show();
  ShowFrame(1);
  step_ = std::make_unique<mdl::AsyncExec>([this] { ShowNextFrame(); }, kFrameMs, true);
}

void wxThrobberControl::Stop(bool hide) {
  if (hide) Hide();
  step_.reset();
}

void wxThrobberControl::ShowNextFrame() {
  // A missing picture ends the animation on the frame shown last.
  auto running = std::move(step_);
  ShowFrame(frame_ % kFrames + 1);
  step_ = std::make_unique<mdl::AsyncExec>([this] { ShowNextFrame(); }, kFrameMs, true);
}

}  // namespace gui
