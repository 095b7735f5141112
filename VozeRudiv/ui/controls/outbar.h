#pragma once

#include <wx/scrolwin.h>

class wxBoxSizer;
class wxOutBarItem;

// The side bar of an outbar dialog: its page buttons one under the other,
// scrolled vertically when they do not fit (70 pixels per item), exactly
// one of them selected once there is any. The bar is one keyboard stop, as
// a tab strip is: Up and Down (Home, End) show the page above or below,
// and a screen reader hears a page tab list of page tabs.
class wxOutBar : public wxScrolledWindow {
 public:
  static constexpr int kItemHeight = 70;

  wxOutBar(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);

  // Appends the item (a child of this bar) and selects it.
  void AddItem(wxOutBarItem* item);
  // False, and nothing changes, when no item carries the label.
  bool SelectItemByLabel(const wxString& label);
  void SelectItem(wxOutBarItem* item);
  wxOutBarItem* GetSelectedItem() const { return selected_; }
  int GetItemCount() const { return count_; }

  bool AcceptsFocus() const override { return count_ > 0; }
  bool AcceptsFocusFromKeyboard() const override { return count_ > 0; }

 private:
  void OnItemChoice(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnFocusChanged(wxFocusEvent& event);
  // The item `step` places from the selected one, chosen as a click would.
  void ChooseNeighbour(int step);

  wxBoxSizer* sizer_;
  int count_ = 0;
  wxOutBarItem* selected_ = nullptr;
};
