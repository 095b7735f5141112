#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class wxBitmapButton;
class wxBoxSizer;
class wxSizer;
class wxSizerFlags;

namespace gui {

class TabPage;

// The base of the content panels: a panel with its own box sizer that joins
// a sizer of its parent at construction, stretching as a wxOrientation mask
// asks, and an optional fold toggle (button id 6336).
class AbstractPanel : public wxNavigationEnabled<wxPanel> {
 public:
  static constexpr int kFoldButtonId = 6336;

  // Joins the parent panel's box sizer.
  AbstractPanel(AbstractPanel* parent, int orientation, int stretch);
  // Joins the given sizer (the parent panel's box sizer when null); the
  // stretch mask is the orientation.
  AbstractPanel(AbstractPanel* parent, wxSizer* sizer, int orientation);
  AbstractPanel(AbstractPanel* parent, wxSizer* sizer, int orientation, int stretch);
  // Joins the given sizer, or none when null.
  AbstractPanel(wxWindow* parent, wxSizer* sizer, int orientation, int stretch);
  // Joins the tab page's main sizer.
  AbstractPanel(TabPage* parent, int orientation, int stretch);

  wxBoxSizer* GetBoxSizer() const { return box_; }
  void AddSizer(wxSizer* sizer, const wxSizerFlags& flags);
  bool GetFoldState() const { return folded_; }

  // Proportion and flags of a panel joining a sizer of that orientation.
  struct Placement {
    int proportion;
    int flags;
  };
  static Placement PlacementIn(int sizerOrientation, int stretch);

 protected:
  virtual void OnFoldStateChanged(bool) {}

  wxBitmapButton* foldButton_ = nullptr;
  wxBitmap foldedTrue_;
  wxBitmap foldedFalse_;

 private:
  void Init(wxWindow* parent, int orientation, wxSizer* join, int stretch);
  void OnFold(wxCommandEvent& event);

  wxBoxSizer* box_ = nullptr;
  bool folded_ = false;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
