#pragma once

#include <string>

namespace gui {

struct KeyBinding;

// The name of a keypad operator key (386 to 392); null for the keys without
// one (keypad "=" and the separator) and for every other code.
const wchar_t* GetKeypadKeyName(int keyCode);

// The combination as the key-binding editor shows it ("Ctrl+Shift+F12").
// Names more keys than a menu label can carry (Back, Tab, Esc, NumLock,
// Scroll, keypad digits). False, with the text emptied, for a key or a
// modifier mix it does not name.
bool FormatKeyCombination(int keyCode, int modifierFlags, std::wstring& text);

// The accelerator part of a menu label: a tab, then the modifiers in the
// order Shift, Alt, Ctrl, then the key, in the forms the toolkit parses.
// False, with the text emptied, for a combination a menu label cannot carry.
bool FormatAccelerator(const KeyBinding& binding, std::wstring& suffix);

}  // namespace gui
