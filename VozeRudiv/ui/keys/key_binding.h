#pragma once

#include <string>

namespace gui {

// Modifier bits of a key binding, in the toolkit's accelerator encoding.
enum KeyModifier : int {
  kKeyAlt = 1,
  kKeyCtrl = 2,
  kKeyShift = 4,
  // Can arrive from a key event; stored but never shown.
  kKeyMeta = 8,
};

// One keyboard shortcut of the main window.
struct KeyBinding {
  // One of the names of the default table; compared exactly.
  std::wstring commandName;
  // The label of the menu item the binding reaches, without its accelerator
  // and its "&"; empty until the binding has been applied.
  std::wstring description;
  int modifierFlags = 0;
  // The toolkit's key code: the upper-case character for printable keys;
  // 0 is no key.
  int keyCode = 0;
  // The menu command reached; 0 until applied.
  int commandId = 0;

  bool SameCombination(const KeyBinding& other) const {
    return modifierFlags == other.modifierFlags && keyCode == other.keyCode;
  }
  bool operator==(const KeyBinding&) const = default;
};

}  // namespace gui
