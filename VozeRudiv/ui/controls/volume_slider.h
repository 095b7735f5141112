#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

namespace gui {

// A horizontal volume slider from 0 to 255 drawn by the program: a
// two-coloured bar 100 pixels long and a thumb picture, in the branding's
// colours. GTK does not let a program paint over its native slider, so this
// is a control of its own; it sends wxEVT_SCROLL_CHANGED (id 0) when the
// value changes, and while the user holds the left button on it
// wxEVT_SCROLL_THUMBTRACK at the press and at every change, then
// wxEVT_SCROLL_THUMBRELEASE, as a native slider's thumb does.
class VolumeSlider : public wxControl {
 public:
  static constexpr int kMax = 255;
  static constexpr int kBarLength = 100;

  VolumeSlider(wxWindow* parent, wxWindowID id);

  // Clamped to 0..255; posts one wxEVT_SCROLL_CHANGED.
  void SetValue(int value);
  // Clamped as SetValue, without an event: for a value that comes from what
  // the slider controls, so that showing it is not taken for a change.
  void ChangeValue(int value);
  bool IsTracking() const { return tracking_; }
  int GetValue() const { return value_; }

  // One scale for the bar, the thumb and the pointer, so that the thumb
  // sits at the end of the volume bar at every value.
  static int FillLength(int value) { return value * kBarLength / kMax; }
  static int ThumbX(int value, int thumbWidth) { return FillLength(value) - thumbWidth / 2; }
  static int ValueAt(int x) { return x * kMax / kBarLength; }

  wxColour GetVolumeColour() const { return volumeColour_; }
  wxColour GetRestColour() const { return restColour_; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnFocusChanged(wxFocusEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void MoveToPointer(const wxPoint& pointer);
  void SendThumbEvent(wxEventType type);
  void EndTracking();
  int ThumbWidth() const;

  int value_ = 0;
  bool tracking_ = false;
  int thumbX_ = 0;
  int thumbY_ = 0;
  wxBitmap thumbNormal_;
  wxBitmap thumbPressed_;
  wxBitmap thumb_;
  wxColour volumeColour_;
  wxColour restColour_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
