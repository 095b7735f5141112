#pragma once

#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <wx/control.h>

#include "ui/controls/menu_content.h"

namespace gui {

// A hyperlink-looking control: an underlined label that changes colour under
// the pointer, takes the focus and reacts to a click, a double click or
// Return, either through a signal or, with a menu provider, with a drop-down
// menu. In plain mode it is readable text that only reports clicks.
class LinkButton : public wxControl {
 public:
  LinkButton() = default;
  LinkButton(wxWindow* parent, const wxString& label, long style = 0);

  void Click();

  boost::signals2::connection ConnectClicked(const boost::signals2::signal<void()>::slot_type& slot);
  boost::signals2::connection ConnectGetMenuContents(
      const boost::signals2::signal<std::vector<MenuContent>()>::slot_type& slot);
  boost::signals2::connection ConnectMenuItemSelected(
      const boost::signals2::signal<void(int, const std::wstring&)>::slot_type& slot);
  boost::signals2::connection ConnectTabNavigation(
      const boost::signals2::signal<void(wxObject*, bool)>::slot_type& slot);

  void SetNormalColour(const wxColour& colour);
  void SetHoverColour(const wxColour& colour) { hover_ = colour; }
  void SetDisabledColour(const wxColour& colour) { disabled_ = colour; }
  // True: plain text (no underline, no hover, no focus, no menu).
  void SetHoverEffect(bool plain);
  bool IsPlain() const { return plain_; }

  void SetLabel(const wxString& label) override;
  bool Enable(bool enable = true) override;
  bool SetFont(const wxFont& font) override;
  bool AcceptsFocus() const override { return !plain_; }

  const wxString& GetDisplayLabel() const { return display_; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnMouseDown(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnNavigationKey(wxNavigationKeyEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnSize(wxSizeEvent& event);
  void OnChar(wxKeyEvent& event);

  wxColour hover_;
  wxColour normal_;
  wxColour disabled_;
  bool focused_ = false;
  wxString label_;
  wxString display_;
  mutable bool bestValid_ = false;
  mutable wxSize best_;
  std::vector<MenuContent> entries_;
  bool hasMenu_ = false;
  bool plain_ = false;
  boost::signals2::signal<void()> clicked_;
  boost::signals2::signal<std::vector<MenuContent>()> menuContents_;
  boost::signals2::signal<void(int, const std::wstring&)> itemSelected_;
  boost::signals2::signal<void(wxObject*, bool)> tabNavigation_;

  wxDECLARE_DYNAMIC_CLASS(LinkButton);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
