/*
 * Draws a slider and drives it from mouse and keyboard. User input changes value_ through
 * SetValue, which queues the change event; a press, drag and release also send thumb events at
 * once, bracketed by tracking_. OnPaint records where it drew the thumb, and MoveToPointer tests
 * the pointer against that place, so pointer handling depends on the last paint.
 */
#include "ui/controls/volume_slider.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/focus_look.h"

namespace gui {

wxBEGIN_EVENT_TABLE(VolumeSlider, wxControl)
  EVT_PAINT(VolumeSlider::OnPaint)
  EVT_LEFT_DOWN(VolumeSlider::OnLeftDown)
  EVT_LEFT_UP(VolumeSlider::OnLeftUp)
  EVT_MOTION(VolumeSlider::OnMotion)
  EVT_KEY_DOWN(VolumeSlider::OnKeyDown)
  EVT_MOUSE_CAPTURE_LOST(VolumeSlider::OnCaptureLost)
  EVT_SET_FOCUS(VolumeSlider::OnFocusChanged)
  EVT_KILL_FOCUS(VolumeSlider::OnFocusChanged)
wxEND_EVENT_TABLE()

VolumeSlider::VolumeSlider(wxWindow* parent, wxWindowID id)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator,
                "slider") {
  // wxAutoBufferedPaintDC needs this style, which leaves the whole background to OnPaint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Named by its owner's tip (NameAfterToolTip).
  SetAccessibleRole(*this, AccessibleRole::Slider);
  auto& look = ControlLook();
  const bool dark = look.IsBrandingDark();
  volumeColour_ = dark ? look.GetStyleColour(L"dark-brand-volume-value-clr", wxColour(255, 255, 255))
                       : look.GetStyleColour(L"light-brand-volume-value-clr", wxColour(46, 46, 46));
  restColour_ = dark ? look.GetStyleColour(L"dark-brand-non-volume-value-clr", wxColour(91, 91, 91))
                     : look.GetStyleColour(L"light-brand-non-volume-value-clr", wxColour(91, 91, 91));
  thumbNormal_ = look.GetBitmap(dark ? L"volume_slider_light_n.png" : L"volume_slider_dark_n.png");
  thumbPressed_ = look.GetBitmap(dark ? L"volume_slider_light_p.png" : L"volume_slider_dark_p.png");
  // Set before the size is asked for, since DoGetBestSize measures thumb_.
  thumb_ = thumbNormal_;
  SetInitialSize(DoGetBestSize());
}

wxSize VolumeSlider::DoGetBestSize() const {
  const int thumbW = ThumbWidth();
  // The extra thumb width leaves half a thumb free at either end of the bar.
  return wxSize(kBarLength + thumbW, std::max(thumb_.IsOk() ? thumb_.GetHeight() + 4 : 0, 32));
}

int VolumeSlider::ThumbWidth() const { return thumb_.IsOk() ? thumb_.GetWidth() : 10; }

void VolumeSlider::SetValue(int value) {
  value_ = std::clamp(value, 0, kMax);
  auto* changed = new wxScrollEvent(wxEVT_SCROLL_CHANGED, 0, 0, 0);
  changed->SetEventObject(this);
  // The queue takes ownership of the event and delivers it later, even when the value did not
  // change. Its position is 0, so a handler has to read GetValue.
  QueueEvent(changed);
  Refresh();
}

void VolumeSlider::ChangeValue(int value) {
  value_ = std::clamp(value, 0, kMax);
  Refresh();
}

// Handled before this returns and carrying the value, unlike the queued event of SetValue.
void VolumeSlider::SendThumbEvent(wxEventType type) {
  wxScrollEvent event(type, GetId(), value_, wxHORIZONTAL);
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}

void VolumeSlider::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  const wxSize size = GetClientSize();
  // The bar starts half a thumb in, so the thumb never leaves the control.
  const int origin = ThumbWidth() / 2;
  const int fill = FillLength(value_);
  const int barY = size.GetHeight() / 2 - 2;
  dc.SetPen(wxPen(volumeColour_, 1));
  dc.SetBrush(wxBrush(volumeColour_));
  if (fill > 0) dc.DrawRectangle(origin, barY, fill, 4);
  dc.SetPen(wxPen(restColour_, 1));
  dc.SetBrush(wxBrush(restColour_));
  if (fill < kBarLength) dc.DrawRectangle(origin + fill, barY, kBarLength - fill, 4);
  // The two halves cancel out: with a thumb 10 wide, value 255 puts its left edge at 100 and its
  // right edge at 110, the control's best width.
  thumbX_ = origin + ThumbX(value_, ThumbWidth());
  thumbY_ = thumb_.IsOk() ? (size.GetHeight() - thumb_.GetHeight()) / 2 : barY;
  if (thumb_.IsOk()) dc.DrawBitmap(thumb_, thumbX_, thumbY_, false);
  if (FindFocus() == this) DrawFocusFrame(*this, dc, wxRect(size));
}

void VolumeSlider::OnFocusChanged(wxFocusEvent& event) {
  Refresh();
  // Skipped so that the toolkit's own focus handling still runs.
  event.Skip();
}

void VolumeSlider::MoveToPointer(const wxPoint& pointer) {
  const wxRect hit(thumbX_ + 4, thumbY_, ThumbWidth() - 6, thumb_.IsOk() ? thumb_.GetHeight() - 2 : 4);
  // A pointer on the drawn thumb changes nothing, so grabbing it off-centre does not make the
  // value jump.
  if (hit.Contains(pointer)) return;
  const int before = value_;
  // Takes off the bar's offset: with a thumb 10 wide, x 55 gives 50 * 255 / 100 = 127. A captured
  // pointer may lie outside the control; SetValue clamps the result.
  SetValue(ValueAt(pointer.x - ThumbWidth() / 2));
  if (tracking_ && value_ != before) SendThumbEvent(wxEVT_SCROLL_THUMBTRACK);
}

void VolumeSlider::OnLeftDown(wxMouseEvent& event) {
  thumb_ = thumbPressed_;
  SetFocus();
  if (!HasCapture()) CaptureMouse();
  if (!tracking_) {
    tracking_ = true;
    // Sent with the value before the press; if the press moves the thumb, MoveToPointer sends a
    // second one with the new value.
    SendThumbEvent(wxEVT_SCROLL_THUMBTRACK);
  }
  MoveToPointer(event.GetPosition());
  Refresh();
}

void VolumeSlider::OnMotion(wxMouseEvent& event) {
  thumb_ = event.LeftIsDown() ? thumbPressed_ : thumbNormal_;
  if (event.LeftIsDown()) MoveToPointer(event.GetPosition());
  Refresh();
}

void VolumeSlider::OnLeftUp(wxMouseEvent&) {
  thumb_ = thumbNormal_;
  if (HasCapture()) ReleaseMouse();
  EndTracking();
  Refresh();
}

void VolumeSlider::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // Another window took the pointer mid-drag: the drag ends here.
  thumb_ = thumbNormal_;
  // The capture is already gone, so there is nothing to release, unlike in OnLeftUp.
  EndTracking();
  Refresh();
}

void VolumeSlider::EndTracking() {
  if (!tracking_) return;
  // Cleared before sending, so a handler sees IsTracking as false and a second call sends nothing.
  tracking_ = false;
  SendThumbEvent(wxEVT_SCROLL_THUMBRELEASE);
}

void VolumeSlider::OnKeyDown(wxKeyEvent& event) {
  // What a native slider does with the keyboard.
  switch (event.GetKeyCode()) {
    // SetValue clamps the step: 8 goes down to 0. Keys send no thumb events.
    case WXK_LEFT: case WXK_DOWN: SetValue(value_ - 16); break;
    case WXK_RIGHT: case WXK_UP: SetValue(value_ + 16); break;
    case WXK_HOME: SetValue(0); break;
    case WXK_END: SetValue(kMax); break;
    default: event.Skip(); break;
  }
}

}  // namespace gui
