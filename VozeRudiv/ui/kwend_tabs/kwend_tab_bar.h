#pragma once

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
// selected tab while the strip has the focus. GUI thread.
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

  // By id: the map's order is the strip's order and the keyboard order.
  std::map<int, Item> items_;
  wxBadgeBitmapEx* selected_ = nullptr;
};

}  // namespace gui
