#pragma once

#include <cstdint>
#include <string>

namespace gui {

// One entry of a pop-up menu that a control builds when it is clicked. The
// chosen entry is reported back by its position in the list and its text.
struct MenuContent {
  std::wstring text;        // label and help string
  std::wstring bitmapName;  // picture beside the label; empty: none
  bool checkable = false;   // a check item (only without a picture)
  bool checked = false;
  bool enabled = true;
  bool separator = false;   // a separator line; the other fields are ignored
  std::wstring data;        // owner's texts, read back when chosen
  std::wstring data2;
  std::int32_t tag = 0;     // owner's number

  void Reset() { *this = MenuContent(); }
};

}  // namespace gui
