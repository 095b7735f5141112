#pragma once

#include <string>

#include "ui/lists/list_item.h"

class wxStaticTextEx;

namespace gui {

// The row a list shows, with its empty text, while it has no rows. Created
// and destroyed by the list only; never one of its rows; takes no focus, no
// selection and no hover colour.
class EmptyListItem : public ListItem {
 public:
  EmptyListItem(ListWindow* list, wxWindow* parent, const std::wstring& text);
  EmptyListItem(IListItemHost* host, wxWindow* parent, const std::wstring& text);

  bool AcceptsFocus() const override { return false; }
  bool IsSelectable() const override { return false; }
  bool UsesHoverHighlight() const override { return false; }
  wxStaticTextEx* GetText() const { return text_; }

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  void AddText(const std::wstring& text);

  wxStaticTextEx* text_;
};

}  // namespace gui
