#pragma once

#include <optional>
#include <string>

namespace gui {

// The menu items that key bindings reach, by command id: the main frame's
// menu bar in the program (gui::MenuBarLabels), a table in tests.
class IMenuLabels {
 public:
  virtual ~IMenuLabels() = default;

  // The item's full label, mnemonics and accelerator included; nothing when
  // there is no item with that id (or no menu bar).
  virtual std::optional<std::wstring> GetLabel(int commandId) const = 0;
  // Only called for ids GetLabel found. The text after a tab is the item's
  // accelerator.
  virtual void SetLabel(int commandId, const std::wstring& label) = 0;
};

}  // namespace gui
