#pragma once
// What a call list shows, read the same way by the list's tests.

#include <functional>
#include <string>
#include <vector>

#include "calls/call_list/call_list_window.h"
#include "calls/call_list/call_rows.h"

namespace calllisttest {

// The rows top to bottom: headings by their text, the rows of kind `Row`
// as `describe` says, any other row as "other row".
template <typename Row>
std::vector<std::wstring> RowTexts(const gui::CallListWindow& list, const std::function<std::wstring(Row&)>& describe) {
  std::vector<std::wstring> shown;
  for (gui::ListItem* row : list.GetItems()) {
    if (auto* heading = dynamic_cast<gui::CallListHeadingItem*>(row)) {
      shown.push_back(heading->GetText().ToStdWstring());
    } else if (auto* wanted = dynamic_cast<Row*>(row)) {
      shown.push_back(describe(*wanted));
    } else {
      shown.push_back(L"other row");
    }
  }
  return shown;
}

// The first row of kind `Row`, or null.
template <typename Row>
Row* FirstRow(const gui::CallListWindow& list) {
  for (gui::ListItem* row : list.GetItems()) {
    if (auto* wanted = dynamic_cast<Row*>(row)) return wanted;
  }
  return nullptr;
}

}  // namespace calllisttest
