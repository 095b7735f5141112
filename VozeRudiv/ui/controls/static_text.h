#pragma once

#include <utility>
#include <vector>

#include <wx/control.h>
#include <wx/textctrl.h>

namespace gui {

// A label drawn as a filled, outlined box (a badge). The width it asks for
// does not follow changes of the text smaller than 5 pixels.
class StaticText : public wxControl {
 public:
  StaticText() = default;
  StaticText(wxWindow* parent, wxWindowID id, const wxString& label);

  // The fill colour of the box; shows at the next paint.
  bool SetForegroundColour(const wxColour& colour) override;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxSize margin_;
  wxColour outline_{255, 255, 255, 255};
  wxColour fill_;
  mutable int bestWidth_ = 0;

  wxDECLARE_DYNAMIC_CLASS(StaticText);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui

// A label that shortens itself with "..." to its width (the full text then
// shows as its tooltip) and can mark ranges of characters in the system's
// highlight colours.
class wxStaticTextEx : public wxControl {
 public:
  wxStaticTextEx(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "staticTextEx");

  void SetLabel(const wxString& label) override;
  bool SetFont(const wxFont& font) override;
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

  // With enable: adds the range [first, last] of the shown text (emptying the
  // list first when `clear`); without: removes every range.
  void SetHighlight(bool enable, int first, int last, bool clear);

  // The marked ranges; empty when nothing is marked.
  const std::vector<std::pair<int, int>>& GetHighlightRanges() const { return ranges_; }
  // The text as last painted.
  const wxString& GetDisplayLabel() const { return display_; }
  const wxString& GetFullLabel() const { return full_; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void UpdateDisplayLabel(wxDC& dc);
  wxColour TextColour() const;
  void OnSysColourChanged(wxSysColourChangedEvent& event);

  mutable wxColour themed_;
  int charHeight_ = -1;
  wxString full_;
  wxString display_;
  bool displayStale_ = true;
  mutable bool bestStale_ = true;
  wxSize last_;
  mutable wxSize best_;
  bool highlight_ = false;
  std::vector<std::pair<int, int>> ranges_;

  wxDECLARE_EVENT_TABLE();
};

// A label whose text can be selected and copied: a read-only borderless text
// field sized to its text in its parent's colour. GTK sends no erase event to
// a text field, so it cannot take the parent's colour at each paint; a list
// row hands its colour to its children whenever it changes instead.
class wxStaticTextEx2 : public wxTextCtrl {
 public:
  wxStaticTextEx2(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "staticTextEx2");

  void SetLabel(const wxString& label) override;
  bool AcceptsFocus() const override { return acceptsFocus_; }
  bool AcceptsFocusFromKeyboard() const override { return acceptsKeyboardFocus_; }
  virtual void SetAcceptsFocus(bool accepts) { acceptsFocus_ = accepts; }
  virtual void SetAcceptsFocusFromKeyboard(bool accepts) { acceptsKeyboardFocus_ = accepts; }

 protected:
  wxSize DoGetBestSize() const override { return best_; }

 private:
  void UpdateBestSize();

  wxSize best_;
  bool acceptsFocus_ = false;
  bool acceptsKeyboardFocus_ = false;
};
