#pragma once

#include <wx/window.h>

class wxDC;

// A bar gauge drawn from two pictures: the background, and the part of the
// full bar proportional to the value.
class wxBitmapGauge : public wxWindow {
 public:
  wxBitmapGauge(wxWindow* parent, wxWindowID id, int range, const wxBitmap& bar, const wxBitmap& background,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = wxBORDER_NONE,
                const wxString& name = "bitmapGauge");

  void SetValue(int value);
  int GetValue() const { return value_; }

  // It shows a level; there is nothing in it for the keyboard.
  bool AcceptsFocus() const override { return false; }

  // Width of the bar drawn for the value: value / range of the bar's width,
  // never more than the bar (a value above the range draws the full bar).
  static int FillWidth(int value, int range, int barWidth);

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void DrawGauge(wxDC& dc);
  wxSize BarSize() const;

  wxBitmap bar_;
  wxBitmap background_;
  int value_ = 0;
  int range_;

  wxDECLARE_EVENT_TABLE();
};
