#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include <wx/panel.h>

#include "ui/kwend_tabs/ikwend_tab.h"
#include "ui/kwend_tabs/kwend_tab_bar_item.h"

class wxStaticBitmapEx;

namespace gui {

class wxBadgeBitmapEx;

// A command event with id -1 and the new tab's button as client data, sent
// after a tab was selected (by click or by program).
wxDECLARE_EVENT(wxEVT_KWEND_TAB_CHANGED, wxCommandEvent);

// The vertical strip of tab buttons of a KwendTabControl: one picture button
// per tab, top to bottom in ascending id order whatever the order of adding,
// with the tab's title as tooltip and a count badge. The strip is one stop
// of the keyboard's Tab cycle: there Up and Down (Left and Right, Home and
// End) select the tab above or below, Return or Space puts the keyboard
// into the selected tab's page, and a frame in the focus colour marks the
// selected tab while the strip has the focus. Where the strip is shorter
// than its tabs (a small window, large text, many web pages' tabs) it
// shows as many whole tabs as it has room for between an arrow above and
// one below, which scroll it a tab at a time, as the mouse wheel does; a
// tab chosen (by click, key or program) comes into sight. GUI thread.
class KwendTabBar : public wxPanel {
 public:
  KwendTabBar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "KwendTabBar");

  // Null (and an error in the log) when the item has no page or its id is
  // taken: a caller's mistake that must not end the program.
  IKwendTab* AddItem(const KwendTabBarItem& item);
  // The tab's page, which the caller then owns; null for an unknown id.
  wxWindow* RemoveItem(int id);
  void SelectItem(int id, bool setFocus);
  IKwendTab* GetItem(int id);
  // The selected tab's id; -1 when none is.
  int GetSelectedId() const;

  bool AcceptsFocus() const override { return !items_.empty(); }
  bool AcceptsFocusFromKeyboard() const override { return !items_.empty(); }

  // Scrolling: the arrows are shown, the first tab shown is the `first`.
  bool Scrolls() const;
  wxStaticBitmapEx* GetEarlierArrow() const { return earlier_; }
  wxStaticBitmapEx* GetLaterArrow() const { return later_; }
  // Moves the tabs shown by `tabs` (negative: towards the first).
  void ScrollTabs(int tabs);

 protected:
  // All tabs, one below the other: what the strip asks for when there is
  // room. It makes do with an arrow each way and one tab.
  wxSize DoGetBestSize() const override;

 private:
  class Item : public IKwendTab {
   public:
    Item(const KwendTabBarItem& item, wxBadgeBitmapEx* button) : item_(item), bitmap_(button) {}
    int GetId() const override { return item_.id_; }
    void SetTitle(const std::wstring& title) override;
    void SetBadge(unsigned int count) override;
    const KwendTabBarItem& Description() const { return item_; }
    wxBadgeBitmapEx* Button() const { return bitmap_; }

   private:
    KwendTabBarItem item_;
    wxBadgeBitmapEx* bitmap_;
  };

  void OnTabClicked(wxStaticBitmapEx* button);
  void OnSize(wxSizeEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnFocusChanged(wxFocusEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  wxStaticBitmapEx* MakeArrow(const std::wstring& picture, const wxString& tip, int direction);
  // Shows the tabs that fit from `first_` on (all of them, without arrows,
  // where they all fit) and lays the strip out.
  void ShowTabsThatFit();
  // `first_` moved so that the tab at `index` is among those shown.
  void BringIntoSight(std::size_t index);
  // The height a tab's button takes in the strip, its gap below included.
  int TabHeight(const wxWindow& button) const;
  int ArrowHeight(const wxWindow& arrow) const;

  // By id: the map's order is the strip's order and the keyboard order.
  std::map<int, Item> items_;
  wxBadgeBitmapEx* selected_ = nullptr;
  wxStaticBitmapEx* earlier_ = nullptr;
  wxStaticBitmapEx* later_ = nullptr;
  // While the strip scrolls, the place of the first tab shown.
  std::size_t first_ = 0;
  // The wheel's turns not yet a whole notch.
  int wheel_ = 0;
};

}  // namespace gui
