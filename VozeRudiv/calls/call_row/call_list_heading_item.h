#pragma once

#include <wx/string.h>

#include "calls/call_row/call_list_item.h"

class wxStaticText;

namespace gui {

// The row that titles a group of calls (and carries the list's no-calls
// text). It takes neither the focus nor the selection, and its text never
// changes: the list makes a new heading when a group comes back.
class CallListHeadingItem : public CallListItem {
 public:
  static constexpr int kMinHeight = 33;

  CallListHeadingItem(ListWindow* list, wxWindow* parent, int sortKey, const wxString& text,
                      wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = "calllistheadingitem");

  bool AcceptsFocus() const override { return false; }
  bool IsSelectable() const override { return false; }
  bool UsesHoverHighlight() const override { return false; }
  const wxString& GetText() const { return text_; }
  wxStaticText* GetTextControl() const { return label_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  const wxString text_;
  wxStaticText* label_;
};

}  // namespace gui
