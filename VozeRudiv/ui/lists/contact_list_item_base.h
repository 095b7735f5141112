#pragma once

#include <string>

#include "ui/lists/list_item.h"

namespace gui {

// The base of the contact list's rows: the contact list tells its rows
// apart by kind (contact rows small codes, separator rows kSeparatorKind)
// and sorts and searches them by their text.
class ContactListItemBase : public ListItem {
 public:
  static constexpr int kSeparatorKind = 1000;

  using ListItem::ListItem;

  virtual int GetRowKind() const = 0;
  virtual std::wstring GetRowText() const = 0;
};

}  // namespace gui
