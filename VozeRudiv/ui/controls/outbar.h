#pragma once

#include <wx/scrolwin.h>

class wxBoxSizer;
class wxOutBarItem;

// The side bar of an outbar dialog: its page buttons one under the other,
// scrolled vertically when they do not fit (70 pixels per item), exactly
// one of them selected once there is any.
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

 private:
  void OnItemChoice(wxCommandEvent& event);

  wxBoxSizer* sizer_;
  int count_ = 0;
  wxOutBarItem* selected_ = nullptr;
};
