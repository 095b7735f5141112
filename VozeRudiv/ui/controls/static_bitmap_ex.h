#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <wx/statbmp.h>
#include <wx/weakref.h>

// A static picture that works as a small image button: hover and pressed
// pictures, a disabled and a selected look, and a click signal.
class wxStaticBitmapEx : public wxStaticBitmap {
 public:
  wxStaticBitmapEx(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "staticBitmap");
  ~wxStaticBitmapEx() override;

  // The normal picture; shown unless disabled.
  void SetBitmap(const wxBitmapBundle& bitmap) override;
  virtual void SetDisabled(bool disabled);
  // Selected shows the focus picture and ignores the pointer.
  virtual void SetSelected(bool selected);
  virtual void SetBitmapHover(const wxBitmap& bitmap);
  virtual void SetBitmapDisabled(const wxBitmap& bitmap);
  virtual void SetBitmapPressed(const wxBitmap& bitmap);
  virtual void SetBitmapFocus(const wxBitmap& bitmap);
  // base + "_n", "_o", "_p", "_f" at the control's scale, then "_d.png"
  // (a missing disabled picture is ignored).
  virtual void SetBitmapName(const std::wstring& base);

  bool IsDisabled() const { return disabled_; }
  bool IsHovered() const { return hovered_; }
  bool IsSelected() const { return selected_; }

  boost::signals2::connection ConnectClicked(const boost::signals2::signal<void(wxStaticBitmapEx*)>::slot_type& slot);

  void SetAcceptsFocus(bool accepts) { acceptsFocus_ = accepts; }
  bool AcceptsFocus() const override { return acceptsFocus_; }
  // The GTK picture has no window and cannot hold the keyboard: Tab would
  // stop on it and go no further. A picture the keyboard must reach sits
  // in a window that takes the focus for it.
  bool AcceptsFocusFromKeyboard() const override { return false; }

 protected:
  // A clickable picture is a button to a screen reader, named by its tip.
  void DoSetToolTipText(const wxString& tip) override;
  void DoSetToolTip(wxToolTip* tip) override;

  // Hands the picture to the platform control; the stored pictures stay.
  void ShowPicture(const wxBitmap& bitmap) { wxStaticBitmap::SetBitmap(bitmap); }

  wxBitmap normal_;
  wxBitmap hover_;
  wxBitmap disabledImage_;
  wxBitmap pressed_;
  wxBitmap focus_;

 private:
  void OnLeftMouseDown(wxMouseEvent& event);
  void OnLeftMouseUp(wxMouseEvent& event);
  void OnMouseEnter(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void Enter();
  void Leave();
  // While hovered, the windows around the picture tell where the pointer
  // went: the parent's motion and leave, the other children's motion and
  // entry.
  void WatchSurroundings(bool watch);
  void OnPointerAround(wxMouseEvent& event);

  bool disabled_ = false;
  bool selected_ = false;
  boost::signals2::signal<void(wxStaticBitmapEx*)> clicked_;
  bool acceptsFocus_ = true;
  // GTK's picture has no window of its own: the pointer's arrival shows as
  // motion and its departure may not show at all, so while hovered its
  // surroundings are watched (before, the X server was asked where the
  // pointer was every 200 ms).
  bool hovered_ = false;
  std::vector<wxWeakRef<wxWindow>> watched_;

  wxDECLARE_EVENT_TABLE();
};
