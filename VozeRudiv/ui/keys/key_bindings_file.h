#pragma once

#include <string>
#include <vector>

#include "ui/keys/key_binding.h"

namespace gui {

// The text of key_bindings.dat: records of three whitespace-separated
// tokens (command name, modifier flags, key code), one per line when
// written. Names are 8-bit: each byte is one character.

// The records of the text, with command id 0 and no description. False
// when the text holds no complete record or a token that should be a number
// is not one (the whole file is then ignored); a last record cut short at the
// end is dropped.
bool ParseKeyBindings(const std::string& text, std::vector<KeyBinding>& records);

// The written form: "name flags code\n" per record, in order.
std::string FormatKeyBindings(const std::vector<KeyBinding>& records);

// Appends each default whose command name and combination are both free in
// the list, when the list is shorter than the defaults.
void MergeMissingDefaults(std::vector<KeyBinding>& records, const std::vector<KeyBinding>& defaults);

}  // namespace gui
