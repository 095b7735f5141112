/*
 * Paints a text link and turns mouse, keyboard and accessibility activation into one Click. Click
 * either raises the clicked signal or asks the menu provider for entries and shows them; the
 * choice comes back through OnMenu, which looks it up in the entries kept from that click. The
 * foreground colour carries the normal, hover or disabled state, and painting just reads it. The
 * best size is cached and must be invalidated whenever the label or font changes.
 */
#include "ui/controls/link_button.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/ellipsis.h"
#include "ui/controls/focus_look.h"
#include "ui/controls/popup_menu.h"

namespace gui {

wxIMPLEMENT_DYNAMIC_CLASS(LinkButton, wxControl);

wxBEGIN_EVENT_TABLE(LinkButton, wxControl)
  EVT_LEFT_DOWN(LinkButton::OnMouseDown)
  EVT_LEFT_DCLICK(LinkButton::OnMouseDown)
  EVT_PAINT(LinkButton::OnPaint)
  EVT_ENTER_WINDOW(LinkButton::OnEnter)
  EVT_LEAVE_WINDOW(LinkButton::OnLeave)
  EVT_MENU_RANGE(kLinkMenuFirstId, kLinkMenuLastId, LinkButton::OnMenu)
  EVT_SET_FOCUS(LinkButton::OnSetFocus)
  EVT_KILL_FOCUS(LinkButton::OnKillFocus)
  EVT_NAVIGATION_KEY(LinkButton::OnNavigationKey)
  EVT_ERASE_BACKGROUND(LinkButton::OnEraseBackground)
  EVT_SIZE(LinkButton::OnSize)
  EVT_CHAR(LinkButton::OnChar)
wxEND_EVENT_TABLE()

LinkButton::LinkButton(wxWindow* parent, const wxString& label, long style) {
  auto& look = ControlLook();
  hover_ = look.GetStyleColour(L"linkbutton-hover", *wxBLACK);
  normal_ = look.GetStyleColour(L"linkbutton-normal", *wxBLACK);
  disabled_ = look.GetStyleColour(L"linkbutton-disabled", wxColour(128, 128, 128));
  // Second half of two-step creation: the base was default-constructed, so no window call may come
  // before this. wxWANTS_CHARS lets Return reach OnChar instead of a dialog's default button.
  if (!wxControl::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxWANTS_CHARS | wxBORDER_NONE,
                         wxDefaultValidator, "LinkButton")) {
    wxFAIL_MSG("Failed to create wxControl, needed by LinkButton!");
  }
  // Needed by the buffered paint context in OnPaint, which fills the whole area itself; the empty
  // erase handler avoids flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetAccessibleRole(*this, AccessibleRole::Link);
  SetAccessibleAction(*this, AccessibleAction::Click, [this] { Click(); });
  SetLabel(label);
  wxControl::SetForegroundColour(normal_);
  // Looks like a no-op, but the override adds the underline.
  SetFont(GetFont());
  // Last, since the best size is measured from the label and font set above.
  SetInitialSize(DoGetBestSize());
}

boost::signals2::connection LinkButton::ConnectClicked(const boost::signals2::signal<void()>::slot_type& slot) {
  return clicked_.connect(slot);
}

boost::signals2::connection LinkButton::ConnectGetMenuContents(
    const boost::signals2::signal<std::vector<MenuContent>()>::slot_type& slot) {
  // Stays set after a disconnect; Click then gets no answer and raises the clicked signal instead.
  hasMenu_ = true;
  SetAccessibleState(*this, AccessibleState::HasPopup, !plain_);
  return menuContents_.connect(slot);
}

boost::signals2::connection LinkButton::ConnectMenuItemSelected(
    const boost::signals2::signal<void(int, const std::wstring&)>::slot_type& slot) {
  return itemSelected_.connect(slot);
}

boost::signals2::connection LinkButton::ConnectTabNavigation(
    const boost::signals2::signal<void(wxObject*, bool)>::slot_type& slot) {
  return tabNavigation_.connect(slot);
}

void LinkButton::SetNormalColour(const wxColour& colour) {
  normal_ = colour;
  wxControl::SetForegroundColour(colour);
  Refresh();
}

void LinkButton::SetHoverEffect(bool plain) {
  plain_ = plain;
  // Plain, it is text that reports clicks; a screen reader reads it as text.
  SetAccessibleRole(*this, plain_ ? AccessibleRole::Label : AccessibleRole::Link);
  // Plain mode never opens the menu, so none is announced, whichever of the two calls comes first.
  SetAccessibleState(*this, AccessibleState::HasPopup, hasMenu_ && !plain_);
  // Applies the same font again so that its underline follows plain_.
  SetFont(GetFont());
}

void LinkButton::SetLabel(const wxString& label) {
  label_ = label;
  wxControl::SetLabel(label);
  SetAccessibleName(*this, label);
  // The new text may have another width, so the next size query measures again.
  bestValid_ = false;
}

bool LinkButton::Enable(bool enable) {
  wxControl::SetForegroundColour(enable ? normal_ : disabled_);
  const bool changed = wxControl::Enable(enable);
  Refresh();
  return changed;
}

bool LinkButton::SetFont(const wxFont& font) {
  wxFont copy = font;
  // Works on a copy: the caller's font keeps its own underline setting, whatever it was.
  copy.SetUnderlined(!plain_);
  bestValid_ = false;
  return wxControl::SetFont(copy);
}

void LinkButton::Click() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Click on LinkButton " << label_.ToStdWstring();
  Refresh();
  if (plain_) {
    clicked_();
    return;
  }
  if (hasMenu_) {
    // Emptied first, so a provider that gives no answer cannot leave the previous menu's entries
    // behind.
    entries_.clear();
    // The signal returns an optional holding the last connected slot's answer, and it is empty
    // when no slot is connected.
    if (auto answer = menuContents_()) entries_ = *answer;
  }
  // Covers both a link without a menu and a provider with nothing to offer: the click is still
  // reported.
  if (entries_.empty()) {
    clicked_();
    return;
  }
  // Item ids count up from kLinkMenuFirstId, the base that OnMenu subtracts again.
  auto menu = BuildPopupMenu(entries_, kLinkMenuFirstId, true);
  PopupMenuBelow(*this, *menu);
}

void LinkButton::OnMouseDown(wxMouseEvent&) { Click(); }

void LinkButton::OnMenu(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Menu";
  const int index = event.GetId() - kLinkMenuFirstId;
  // The event table takes the whole id range, which can be wider than the current menu. With three
  // entries, offsets 0 to 2 pass and 3 is dropped.
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  itemSelected_(index, entries_[index].text);
}

void LinkButton::OnEnter(wxMouseEvent&) {
  if (plain_) return;
  SetCursor(wxCursor(wxCURSOR_HAND));
  wxControl::SetForegroundColour(hover_);
  Refresh();
}

void LinkButton::OnLeave(wxMouseEvent&) {
  if (plain_) return;
  SetCursor(wxNullCursor);
  // The link may have been disabled while the pointer was over it, so the colour follows the
  // present state.
  wxControl::SetForegroundColour(IsEnabled() ? normal_ : disabled_);
  Refresh();
}

void LinkButton::OnSetFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set Focus " << label_.ToStdWstring();
  focused_ = true;
  Refresh();
  event.Skip();
}

void LinkButton::OnKillFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Kill focus " << label_.ToStdWstring();
  focused_ = false;
  Refresh();
  event.Skip();
}

void LinkButton::OnNavigationKey(wxNavigationKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Navigation key " << label_.ToStdWstring();
  if (event.IsFromTab()) tabNavigation_(event.GetEventObject(), event.GetDirection());
  // With a listener connected the event stops here and moving the focus is left to that listener;
  // otherwise the toolkit's own navigation runs.
  if (tabNavigation_.empty()) event.Skip();
}

void LinkButton::OnSize(wxSizeEvent& event) {
  Refresh();
  event.Skip();
}

void LinkButton::OnChar(wxKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"OnChar " << event.GetKeyCode();
  // Space as on any other button of the window.
  if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER || event.GetKeyCode() == WXK_SPACE) {
    Click();
    return;
  }
  // Key events do not climb to parent windows by default; this lets unused keys pass up to ten
  // levels, so a surrounding window can act on them.
  event.ResumePropagation(10);
  event.Skip();
}

void LinkButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetFont(GetFont());
  const int width = GetSize().GetWidth();
  // Measured with the context that draws, after its font is set, so the shortened text matches
  // what is painted.
  const auto shortened = ShortenToWidth(label_.ToStdWstring(), width,
                                        [&dc](const std::wstring& t) { return dc.GetTextExtent(t).GetWidth(); });
  if (shortened) {
    display_ = shortened->text;
    // The full label appears as a tooltip only while it is cut; an empty string removes the
    // tooltip.
    SetToolTip(shortened->shortened ? label_ : wxString());
    if (shortened->shortened) bestValid_ = false;
  } else {
    // Not even one letter and the dots fit, so display_ keeps its last text. Dropping the cached
    // size makes the next layout measure afresh.
    bestValid_ = false;
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.SetTextBackground(GetBackgroundColour());
  dc.SetTextForeground(GetForegroundColour());
  dc.Clear();
  const wxSize text = dc.GetTextExtent(display_);
  // Left-aligned and centred vertically: a 16-pixel text in a height of 20 starts at 2.
  dc.DrawText(display_, 0, (GetSize().GetHeight() - text.GetHeight()) / 2);
  // The toolkit's focus rectangle does not show under GTK 3.
  if (focused_) gui::DrawFocusFrame(*this, dc, wxRect(GetClientSize()));
}

wxSize LinkButton::DoGetBestSize() const {
  if (!bestValid_) {
    // Measuring needs a device context on a non-const window, though nothing is drawn.
    wxClientDC dc(const_cast<LinkButton*>(this));
    dc.SetFont(GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxString text = wxStripMenuCodes(GetLabel());
    // An empty label is still one line high, so the control does not collapse.
    const wxSize extent = text.empty() ? wxSize(0, dc.GetCharHeight()) : dc.GetMultiLineTextExtent(text);
    // Two spare pixels in height: a text of 60 by 15 asks for 60 by 17.
    best_ = wxSize(extent.GetWidth(), extent.GetHeight() + 2);
    bestValid_ = true;
  }
  return best_;
}

}  // namespace gui
