/*
 * Holds the editor's texts, its state names and its form checks, apart from the window that uses
 * them. The functions share no state: each works only on its arguments, and Validate alone changes
 * what it is given. Messages and state labels are translated for the user, while server texts are
 * fixed values that must match in both directions.
 */
#include "contacts/personal_contact/personal_contact_rules.h"

#include <cwctype>

#include <wx/intl.h>

#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "engine/contact/contact.h"
#include "engine/contactmanager/contact_documents.h"
#include "engine/subscription/presentity.h"

namespace gui::personal_contact {

std::wstring MessageText(Message message) {
  switch (message) {
    case kConfigurationFailed:
      return _("Failed to read additional configuration.").ToStdWstring();
    case kReadFailed:
      return _("Failed to read contact information.").ToStdWstring();
    case kSaveFailed:
      return _("Failed to save contact information.").ToStdWstring();
    case kMissingName:
      return _("Missing First name or Last name").ToStdWstring();
    case kBadEmail:
      return _("Please enter a valid Email address").ToStdWstring();
    case kMissingNumber:
      return _("Missing at least one phone number").ToStdWstring();
    case kBadSpeedDial:
      return _("Speed dial must be between 1 and 10").ToStdWstring();
    case kNumberRequired:
      return _("Phone number is required").ToStdWstring();
    case kNumberInvalid:
      return _("Phone number is not a valid number").ToStdWstring();
    default:
      return {};
  }
}

std::wstring StateLabel(int state) {
  switch (state) {
    case kFavorite:
      return _("Favourite").ToStdWstring();
    case kContact:
      return _("Contact").ToStdWstring();
    case kVip:
      return _("VIP").ToStdWstring();
    case kBlocked:
      return _("Blocked").ToStdWstring();
    default:
      return {};
  }
}

// These texts are not translated: StateOfServerText compares against them, so they must not change
// with the user's language.
std::wstring StateServerText(int state) {
  switch (state) {
    case kFavorite:
      return mdl::contact::kStatusFavorite;
    case kContact:
      return mdl::contact::kStatusContact;
    case kVip:
      return mdl::contact::kStatusVip;
    case kBlocked:
      return mdl::contact::kStatusBlocked;
    default:
      return {};
  }
}

bool ShownInDefaultList(int state) { return state == kFavorite || state == kVip; }

// The comparison is exact and minds the case: "VIP" gives kVip, "vip" gives -1.
int StateOfServerText(const std::wstring& text) {
  for (int state = 0; state < kStateCount; ++state) {
    if (StateServerText(state) == text) return state;
  }
  return -1;
}

namespace {

// A whole decimal number from 1 to 10 ("05" is 5).
bool IsSpeedDial(const std::wstring& text) {
  // Four digits at most keep the value under 10000, so the sum below cannot overflow. "0005" still
  // counts as 5, while "00005" is refused for its length.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  return value >= 1 && value <= 10;
}

}  // namespace

// Stops at the first problem, so the order of the checks decides which message the user sees.
// Names are tested only for being empty; a single blank passes.
Problem Validate(Form& form) {
  if (form.firstName.empty() && form.lastName.empty()) return {kMissingName, -1};
  if (!form.email.empty() && !brisol::IsValidEmailAddress(form.email)) return {kBadEmail, -1};
  if (!form.speedDial.empty()) {
    // Comes before the range check: a speed dial of "99" with no numbers reports the missing
    // number, not the bad speed dial.
    if (form.numbers.empty()) return {kMissingNumber, -1};
    if (!IsSpeedDial(form.speedDial)) return {kBadSpeedDial, -1};
  }
  for (std::size_t i = 0; i < form.numbers.size(); ++i) {
    // Stripping comes first, so " - -" turns empty and is reported as required, while "5" survives
    // it and is reported as invalid.
    const std::wstring dial = brisol::StripNonDialCharacters(form.numbers[i]);
    if (dial.empty()) return {kNumberRequired, static_cast<int>(i)};
    if (!brisol::IsPhoneNumber(dial)) return {kNumberInvalid, static_cast<int>(i)};
    form.numbers[i] = dial;
  }
  return {};
}

std::wstring ContactKeyOf(mdl::Contact& contact) {
  resip::Uri uri;
  if (const auto presentity = contact.GetPresentity()) {
    uri = presentity->GetUri();
  } else {
    uri = contact.GetRemoteId().GetNameAddr().uri();
  }
  const std::string user = uri.user().c_str();
  const std::string host = uri.host().c_str();
  if (user.empty() || host.empty()) return {};
  return brisol::Utf8ToWide(user + "@" + host);
}

}  // namespace gui::personal_contact
