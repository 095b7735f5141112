#pragma once

#include <string>
#include <vector>

namespace mdl {
class Contact;
struct ContactInfo;
namespace labels {
class IPhoneLabelManager;
}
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

// What a recipient row offers for the contact: the record's business, home,
// mobile and other numbers ("<name> <label> <number>", the label the
// name of the number's own label, else the kind's word), then the
// identity's number after the
// name, each number once; without any, one entry that says so. Selected:
// the entry of `previous` (the number chosen before) when it is still
// there, else the first mobile number, else the first entry.
SmsNumberChoices SmsNumbersOf(const mdl::Contact& contact, const mdl::ContactInfo* record,
                              const std::wstring& previous, mdl::labels::IPhoneLabelManager* labels);

}  // namespace gui
