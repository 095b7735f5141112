#pragma once

#include <string>
#include <vector>

namespace mdl {
class Contact;
}

namespace gui::personal_contact {

// The messages of the editor's failure bar.
enum Message {
  kNoMessage = 0,
  kConfigurationFailed = 1,
  kReadFailed = 2,
  kSaveFailed = 3,
  kMissingName = 4,
  kBadEmail = 5,
  kMissingNumber = 6,
  kBadSpeedDial = 7,
  kNumberRequired = 8,
  kNumberInvalid = 9,
};
std::wstring MessageText(Message message);

// The states of a contact in the user's lists, in the order "Add as:"
// offers them.
enum State { kFavorite = 0, kContact = 1, kVip = 2, kBlocked = 3 };
constexpr int kStateCount = 4;
std::wstring StateLabel(int state);
std::wstring StateServerText(int state);
// Favourites and VIPs are shown in the default contact list.
bool ShownInDefaultList(int state);
// The state of a server text; -1 for none.
int StateOfServerText(const std::wstring& text);

// What the form holds, as validation sees it.
struct Form {
  std::wstring firstName;
  std::wstring lastName;
  std::wstring email;
  std::wstring speedDial;
  std::vector<std::wstring> numbers;
};

// The first problem of the form (in the order the user reads it) and the
// number row it is in (-1 for the fields). Valid numbers are rewritten to
// their dial characters ("+12 (34) 567-89" becomes "+123456789"), those
// before a failing row too.
struct Problem {
  Message message = kNoMessage;
  int row = -1;
};
Problem Validate(Form& form);

// The stored contact's key for a contact with an address ("user@host");
// empty when it has none.
std::wstring ContactKeyOf(mdl::Contact& contact);

}  // namespace gui::personal_contact
