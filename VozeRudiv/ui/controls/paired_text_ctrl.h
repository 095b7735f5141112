#pragma once

#include <memory>

#include <boost/signals2/signal.hpp>
#include <wx/colour.h>
#include <wx/control.h>

class wxMenu;

// A short text drawn like a label, optionally on a pill (a rounded bar with
// one end squared off), that the user can still select with the pointer and
// copy. Owner-drawn: GTK lets no program paint over its own text field. It
// never takes the keyboard focus and is as large as its text.
class wxPairedTextCtrlBase : public wxControl {
 public:
  enum SquaredEnd { kBothRounded = 0, kRightSquared = 1, kLeftSquared = 2 };

  wxPairedTextCtrlBase(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "pairedtext");
  ~wxPairedTextCtrlBase() override;

  // Replaces the text (no text event), resizes to it and repaints at once.
  void SetLabel(const wxString& text) override;
  wxString GetLabel() const override { return text_; }
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

  void SetPillColours(const wxColour& fill, const wxColour& text);
  void SetSquaredEnd(SquaredEnd end);

  // The selected characters of the first line; empty when none.
  wxString GetSelectedText() const;
  void SelectAll();
  void CopySelection() const;
  bool HasOwnColours() const { return ownColours_; }

  boost::signals2::signal<void()> clickedSignal;
  // Draw the pill in the pill colours / in the control's own colours.
  boost::signals2::signal<void()> highlightSignal;
  boost::signals2::signal<void()> normalSignal;

 protected:
  wxSize DoGetBestSize() const override { return bestSize_; }
  wxString FirstLine() const;

 private:
  void ComputeBestSize();
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  // The character boundary of the first line nearest to x.
  long BoundaryAt(int x) const;
  int TextLeft(int width) const;

  wxString text_;
  wxSize bestSize_;
  bool ownColours_ = true;
  bool themedParent_ = false;
  wxColour pillFill_;
  wxColour pillText_;
  SquaredEnd squaredEnd_ = kBothRounded;
  long selectionAnchor_ = 0;
  long selectionFrom_ = 0;
  long selectionTo_ = 0;
  boost::signals2::scoped_connection highlightConnection_;
  boost::signals2::scoped_connection normalConnection_;
};

// The paired text with the standard edit menu on a right click (only Copy,
// with a selection, and Select All, with text, are enabled).
class wxPairedTextCtrl : public wxPairedTextCtrlBase {
 public:
  wxPairedTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "pairedtext");
  ~wxPairedTextCtrl() override;

  // Built at the first right click and kept; its items enabled as they
  // would be when it opens.
  wxMenu& GetContextMenu();

 private:
  void OnRightDown(wxMouseEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnUpdateMenu(wxUpdateUIEvent& event);

  std::unique_ptr<wxMenu> menu_;
};
