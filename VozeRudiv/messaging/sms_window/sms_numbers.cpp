/*
 * Builds the entries of a recipient's number box and picks the one to preselect. Candidates from
 * the record's lists, then the identity's own number, pass through one lambda that reduces them to
 * their dialable form and drops repeats; the selection is made once the list is complete.
 */
#include "messaging/sms_window/sms_numbers.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <wx/intl.h>

#include "brisolutils/text_validators.h"
#include "engine/contact/contact.h"
#include "engine/contact/contact_info.h"
#include "engine/labels/iphone_label_manager.h"

namespace gui {

SmsNumberChoices SmsNumbersOf(const mdl::Contact& contact, const mdl::ContactInfo* record,
                              const std::wstring& previous, mdl::labels::IPhoneLabelManager* labels) {
  SmsNumberChoices choices;
  const std::wstring name = contact.GetDisplayName();
  // Compares the stripped form, so "+49 (170) 000-00000" and "+4917000000000" count as one number
  // and the text added first stays. False means nothing was added.
  const auto add = [&](const std::wstring& text, const std::wstring& written) {
    const std::wstring number = brisol::StripNonDialCharacters(written);
    if (number.empty()) return false;
    const bool known = std::any_of(choices.items.begin(), choices.items.end(),
                                   [&](const SmsNumberChoice& item) { return item.number == number; });
    if (known) return false;
    choices.items.push_back({text, number});
    return true;
  };
  std::optional<std::size_t> firstMobile;
  if (record) {
    // The words the contact card puts before the same numbers.
    const std::pair<const std::vector<mdl::ContactNumber>*, const char*> lists[] = {
        {&record->workNumbers, "Work"},
        {&record->homeNumbers, "Home"},
        {&record->mobileNumbers, "Mobile"},
        {&record->otherNumbers, "Other"}};
    for (const auto& [list, word] : lists) {
      for (const mdl::ContactNumber& entry : *list) {
        if (entry.number.empty()) continue;
        const std::wstring label =
            mdl::labels::PhoneLabelText(labels, entry.label, wxGetTranslation(word).ToStdWstring());
        // add has to stand first in the condition: it does the adding, and a failed test before it
        // would keep the other kinds out of the list. A mobile number already listed as a work
        // number gives false and does not become the first mobile.
        if (add(name + L" " + label + L" " + entry.number, entry.number) && list == &record->mobileNumbers &&
            !firstMobile) {
          firstMobile = choices.items.size() - 1;
        }
      }
    }
  }
  const std::wstring own = contact.GetRemoteId().GetPhoneNumber();
  // Named as a record's entry is: in a group the rows tell who is who.
  if (!own.empty()) add(name.empty() || name == own ? own : name + L" " + own, own);
  // Also reached when numbers exist but none has a dialable character. From here on there is at
  // least one entry, so the default selection 0 is valid.
  if (choices.items.empty()) {
    wxString text = name.empty() ? _("No number available") : _("%1% has no number");
    text.Replace("%1%", name);
    choices.items.push_back({text.ToStdWstring(), std::wstring()});
  }
  // The items hold stripped numbers, so previous matches only in that form.
  const auto found = std::find_if(choices.items.begin(), choices.items.end(), [&](const SmsNumberChoice& item) {
    return !previous.empty() && item.number == previous;
  });
  if (found != choices.items.end()) {
    choices.selected = static_cast<std::size_t>(found - choices.items.begin());
  } else if (firstMobile) {
    // An SMS is for a mobile phone.
    choices.selected = *firstMobile;
  }
  return choices;
}

}  // namespace gui
