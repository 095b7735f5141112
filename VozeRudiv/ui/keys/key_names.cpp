/*
 * Turns key codes and modifier bits into text in two forms, one for the editor and one for menu
 * labels. Both public formatters write their modifiers first and then let AppendKeyName add the
 * key; it also decides whether the mix is allowed, so a failure means clearing what was already
 * written.
 */
#include "ui/keys/key_names.h"

#include "ui/keys/key_binding.h"
#include "ui/keys/key_codes.h"

namespace gui {

namespace {

using namespace keycode;

// Space (32) and Delete (127) fall just outside the range.
bool IsPrintable(int keyCode) { return keyCode >= 33 && keyCode <= 126; }
// A printable key needs a modifier other than Shift alone: alone it types.
bool PrintableAllowed(int flags) { return flags != 0 && flags != kKeyShift; }

// Keys named only without modifiers; the editor names a few more than a
// menu label can carry.
const wchar_t* NavigationName(int keyCode, bool editorNames) {
  switch (keyCode) {
    case kDelete: return L"Del";
    case kEnd: return L"End";
    case kHome: return L"Home";
    case kInsert: return L"Ins";
    case kPageUp: return L"PgUp";
    case kPageDown: return L"PgDn";
    default: break;
  }
  if (!editorNames) {
    return nullptr;
  }
  switch (keyCode) {
    case kBack: return L"Back";
    case kTab: return L"Tab";
    case kEscape: return L"Esc";
    case kNumLock: return L"NumLock";
    case kScroll: return L"Scroll";
    default: return nullptr;
  }
}

// Appends the key's name under the rules of one of the two forms.
bool AppendKeyName(int keyCode, int flags, bool editorNames, std::wstring& text) {
  // The code doubles as the character: 'X' with kKeyAlt gives "Alt+X", while 'X' with no flags or
  // only kKeyShift is refused.
  if (IsPrintable(keyCode)) {
    if (!PrintableAllowed(flags)) {
      return false;
    }
    text += static_cast<wchar_t>(keyCode);
    return true;
  }
  if (keyCode == kReturn) {
    // Unlike a printable key, Return is accepted with Shift alone.
    if (flags == 0) {
      return false;
    }
    text += L"Return";
    return true;
  }
  if (keyCode >= kF1 && keyCode <= kF24) {
    // Code 351 gives 351 - 340 + 1, so "F12". Function keys need no modifier.
    text += L"F" + std::to_wstring(keyCode - kF1 + 1);
    return true;
  }
  if (const wchar_t* keypad = GetKeypadKeyName(keyCode)) {
    text += keypad;
    return true;
  }
  // Code 329 gives "NUMPAD5". In the menu form these codes fall through to the final false.
  if (editorNames && keyCode >= kNumpad0 && keyCode <= kNumpad9) {
    text += L"NUMPAD" + std::to_wstring(keyCode - kNumpad0);
    return true;
  }
  if (const wchar_t* name = NavigationName(keyCode, editorNames)) {
    // Ctrl+Home ends here, although Home alone has a name.
    if (flags != 0) {
      return false;
    }
    text += name;
    return true;
  }
  return false;
}

}  // namespace

// Also used by AppendKeyName for both forms, with or without modifiers.
const wchar_t* GetKeypadKeyName(int keyCode) {
  switch (keyCode) {
    case 387: return L"KP_MULTIPLY";
    case 388: return L"KP_ADD";
    case 390: return L"KP_SUBTRACT";
    case 391: return L"KP_DECIMAL";
    case 392: return L"KP_DIVIDE";
    default: return nullptr;
  }
}

// A cleared binding (key code 0) has no name either, so it gives false and an empty text.
bool FormatKeyCombination(int keyCode, int modifierFlags, std::wstring& text) {
  text.clear();
  if (modifierFlags & kKeyCtrl) text += L"Ctrl+";
  if (modifierFlags & kKeyShift) text += L"Shift+";
  if (modifierFlags & kKeyAlt) text += L"Alt+";
  if (!AppendKeyName(keyCode, modifierFlags, true, text)) {
    text.clear();
    return false;
  }
  return true;
}

// Flags 6 with code 351 give a tab and "Shift+Ctrl+F12", where the editor's form puts Ctrl first.
// On false the tab is removed too, so the suffix can't leave a label with an empty accelerator.
bool FormatAccelerator(const KeyBinding& binding, std::wstring& suffix) {
  const int flags = binding.modifierFlags;
  suffix = L"\t";
  if (flags & kKeyShift) suffix += L"Shift+";
  if (flags & kKeyAlt) suffix += L"Alt+";
  if (flags & kKeyCtrl) suffix += L"Ctrl+";
  if (!AppendKeyName(binding.keyCode, flags, false, suffix)) {
    suffix.clear();
    return false;
  }
  return true;
}

}  // namespace gui
