#include "ui/controls/throbber_control.h"

#include <wx/dcclient.h>

#include "brisolutils/async_exec.h"
#include "ui/controls/control_look.h"

namespace gui {

wxThrobberControl::wxThrobberControl(wxWindow* parent, bool small)
    : wxGenericStaticBitmap(parent, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
      prefix_(small ? L"throbber_small_" : L"throbber_") {
  Bind(wxEVT_PAINT, &wxThrobberControl::OnPaint, this);
  // The first picture sizes the control; the others are of its size.
  frame_ = 1;
  SetBitmap(ControlLook().GetBitmap(prefix_ + L"1.png"));
}

wxThrobberControl::~wxThrobberControl() = default;

void wxThrobberControl::ShowFrame(int frame) {
  const wxBitmap& picture = ControlLook().GetBitmap(prefix_ + std::to_wstring(frame) + L".png");
  frame_ = frame;
  // Only its own area is drawn again: nothing around it moves.
  m_bitmapBundle = picture;
  Refresh(false);
}

void wxThrobberControl::ArmStep() {
  step_ = std::make_unique<mdl::AsyncExec>([this] { ShowNextFrame(); }, kFrameMs, true);
}

void wxThrobberControl::Start(bool show) {
  if (show) Show();
  running_ = true;
  ShowFrame(1);
  ArmStep();
}

void wxThrobberControl::Stop(bool hide) {
  if (hide) Hide();
  running_ = false;
  step_.reset();
}

void wxThrobberControl::ShowNextFrame() {
  // A missing picture ends the animation on the frame shown last.
  auto due = std::move(step_);
  if (!IsShownOnScreen()) return;  // drawn again, it goes on
  running_ = false;
  ShowFrame(frame_ % kFrames + 1);
  running_ = true;
  ArmStep();
}

void wxThrobberControl::OnPaint(wxPaintEvent& event) {
  if (running_ && !step_) ArmStep();
  event.Skip();
}

}  // namespace gui
