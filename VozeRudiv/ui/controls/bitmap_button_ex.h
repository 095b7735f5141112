#pragma once

#include <string>

#include <wx/bmpbuttn.h>

#include "ui/controls/defaultable_item.h"

// An image button whose five state pictures share one base name, with a
// second set of normal, hover and pressed pictures shown while it is the
// default item of its row.
class wxBitmapButtonEx : public wxBitmapButton, public gui::IDefaultableItem {
 public:
  wxBitmapButtonEx(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = "button");

  // base + "_n.png", "_o.png", "_p.png", "_f.png" and "_d.png" as normal,
  // hover, pressed, focus and disabled pictures. A missing one of the first
  // four leaves with the loader's exception; a missing disabled one is
  // ignored.
  void SetBitmapName(const std::wstring& base);

  // The pictures shown while the button is the default item.
  void SetBitmapNormal(const wxBitmap& bitmap);
  void SetBitmapHover(const wxBitmap& bitmap);
  void SetBitmapPressed(const wxBitmap& bitmap);

  virtual void SetAcceptsFocus(bool accepts);
  bool AcceptsFocus() const override { return acceptsFocus_; }

  void SetIsDefault(bool isDefault) override;
  bool IsDefaultItem() const { return default_; }

 protected:
  // A picture button's tool tip is its accessible name.
  void DoSetToolTipText(const wxString& tip) override;
  void DoSetToolTip(wxToolTip* tip) override;
  // Every focus picture given to the button, whoever sets it, carries the
  // focus frame: the keyboard's place must show.
  void DoSetBitmap(const wxBitmapBundle& bitmap, State which) override;

 private:
  void UpdateBitmaps();

  wxBitmap constructionImage_;
  wxBitmap defaultNormal_;
  wxBitmap defaultHover_;
  wxBitmap defaultPressed_;
  // What UpdateBitmaps applied last to each state (shared image data).
  wxBitmap appliedNormal_;
  wxBitmap appliedHover_;
  wxBitmap appliedPressed_;
  // The regular hover and pressed pictures, put back when the button stops
  // being the default item.
  wxBitmap regularHover_;
  wxBitmap regularPressed_;
  bool acceptsFocus_ = true;
  bool default_ = false;
};
