#pragma once

#include <functional>

#include <wx/popupwin.h>

class wxKeyEvent;

namespace gui {

// A contact's card in a small borderless pop-up just below the window that
// opened it, kept inside that window's display. It goes as soon as the user
// turns away: a click elsewhere, Escape, or a dial or search chosen on the
// card (after the card has acted). The owner learns it through `closed`,
// called once, and the toolkit deletes the pop-up after. GUI thread.
class UserInfoPopup : public wxPopupTransientWindow {
 public:
  // The card the pop-up shows, made with the pop-up as its parent.
  using CardFactory = std::function<wxWindow*(wxWindow* parent)>;

  // `parent` is required.
  UserInfoPopup(wxWindow* parent, const CardFactory& makeCard, std::function<void()> closed);
  ~UserInfoPopup() override;

  // Where the pop-up goes: its top-left corner just below `opener`, left
  // edges aligned, moved left and up as far as it must to stay inside
  // `display`.
  static wxPoint Place(const wxRect& opener, const wxSize& popup, const wxRect& display);

  // Shows it below its parent, with the focus.
  void ShowBelowParent();

 protected:
  void OnDismiss() override;

 private:
  void OnKey(wxKeyEvent& event);
  void OnCardCommand(wxCommandEvent& event);
  void Close();

  wxWindow* opener_;
  // The opener's window sees the keys while the pointer is grabbed here.
  wxWindow* keyWindow_ = nullptr;
  std::function<void()> closed_;
  bool closing_ = false;
};

}  // namespace gui
