#pragma once

#include <string>
#include <vector>

namespace mdl {
class Contact;
}  // namespace mdl

namespace gui {

// One entry of a recipient's number box: the text shown and the number an
// SMS goes to (only "+", "*", "#", digits and letters of it; empty for the
// entry that says there is no number).
struct SmsNumberChoice {
  std::wstring text;
  std::wstring number;

  bool operator==(const SmsNumberChoice&) const = default;
};

struct SmsNumberChoices {
  std::vector<SmsNumberChoice> items;
  // The entry to select.
  std::size_t selected = 0;
};

// What a recipient row offers for the contact: the identity's number as it
// is written, after the contact's name (a contact's record carries no
// numbers of its own yet); without
// one, one entry that says so. Selected: the entry of `previous` (the number
// chosen before) when it is still there, else the first entry.
SmsNumberChoices SmsNumbersOf(const mdl::Contact& contact, const std::wstring& previous);

}  // namespace gui
