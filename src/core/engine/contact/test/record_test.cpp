/*
 * Checks the conversions around a contact record: the number it prefers, what it takes from a
 * desktop contact, how typed text becomes an address to call, and small helpers for calendar
 * names, addresses, Base64 and encryption. The tests share no state. Where a rule has many cases
 * they stand in a table, one row for each input and its expected result.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/contact/address_helpers.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/outlook_contact.h"
#include "resip/data.h"
#include "resip/name_addr.h"
#include "resip/parse_exception.h"

namespace {

TEST(ContactRecord, ThePreferredNumberIsTheFirstOfItsOrderThatIsNotEmpty) {
  struct Case {
    const char* what;
    mdl::ContactInfo record;
    const wchar_t* expected;
  };
  mdl::ContactInfo skipsEmptyWork;
  // The filled +4611 stands second on purpose: a search through the whole list would find it, but
  // the result has to be the mobile number +4622.
  skipsEmptyWork.workNumbers = {{L"", L"Work"}, {L"+4611", L""}};
  skipsEmptyWork.mobileNumbers = {{L"+4622", L""}};
  mdl::ContactInfo faxOnly;
  faxOnly.homeFaxNumbers = {{L"+4633", L""}};
  faxOnly.sipAddress = L"anna@example.org";
  // Copied once both lists are filled, so the preferred number has to win against them.
  mdl::ContactInfo preferred = skipsEmptyWork;
  preferred.preferredNumber = L"+4644";
  mdl::ContactInfo other;
  other.otherNumbers = {{L"+4655", L""}};
  other.homeNumbers = {{L"+4666", L""}};
  const Case cases[] = {
      {"the preferred one first", preferred, L"+4644"},
      // Only each list's first entry counts: an empty one passes on.
      {"an empty first work number", skipsEmptyWork, L"+4622"},
      {"home before other", other, L"+4666"},
      {"faxes never", faxOnly, L"anna@example.org"},
      {"nothing", mdl::ContactInfo(), L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.record.GetPreferredNumber(), c.expected) << c.what;
}

TEST(ContactRecord, ADesktopRecordLosesTheBlanksAroundItsTextsButNotItsPicture) {
  Contact desktop;
  desktop.fullName = L"  Anna Berg \t";
  desktop.company = L" Brisol ";
  desktop.entryId = L"00AB";
  desktop.businessNumbers = {{L"+4611", L"Work"}};
  // The further fields arrive under other names: the numbers as home faxes, the text as the type
  // of the picture and the narrow text as its bytes.
  desktop.furtherNumbers = {{L"+4612", L""}};
  desktop.furtherText = L"image/png ";
  // The length is given because a string made from the literal alone would end at the zero byte.
  // The sixth byte is a blank, which trimming would lose.
  desktop.furtherNarrowText = std::string("\x89PNG\0 ", 6);

  const mdl::ContactInfo record(desktop);
  EXPECT_EQ(record.displayName, L"Anna Berg");
  EXPECT_EQ(record.company, L"Brisol");
  EXPECT_EQ(record.entryId, L"00AB");
  EXPECT_EQ(record.workNumbers, (std::vector<mdl::ContactNumber>{{L"+4611", L"Work"}}));
  EXPECT_EQ(record.homeFaxNumbers, (std::vector<mdl::ContactNumber>{{L"+4612", L""}}));
  EXPECT_EQ(record.photoType, L"image/png ");
  EXPECT_EQ(record.image, std::string("\x89PNG\0 ", 6));
  EXPECT_TRUE(record.photoUrl.empty());
}

TEST(DialUri, TypedTextBecomesTheAddressToCall) {
  struct Case {
    const wchar_t* typed;
    const char* uri;
    const char* displayName;
  };
  // The domain is added only where no host was typed, and `user=phone` only to numbers. Quotes,
  // angle brackets and outer blanks are left out of the address, but the display name keeps them.
  // Å shows the two encodings: %C3%85 in the address, the plain UTF-8 bytes C3 85 in the name.
  const Case cases[] = {
      // Digit groups with blanks: the digits at the domain, as a phone number.
      {L"+46 8 123 45", "sip:+46812345@example.org;user=phone", "+46 8 123 45"},
      // A line break inside a number is joined first; the display name
      // keeps what was typed without it.
      {L"(08) 12\r\n3 45", "sip:0812345@example.org;user=phone", "(08) 123 45"},
      {L"bob", "sip:bob@example.org", "bob"},
      {L"bob@other.example", "sip:bob@other.example", "bob@other.example"},
      {L"sips:carol@secure.example", "sips:carol@secure.example", "sips:carol@secure.example"},
      {L"<sip:dave@example.net>", "sip:dave@example.net", "<sip:dave@example.net>"},
      // The scheme test is exact: a capital scheme gets a second one.
      {L"SIP:erik@example.net", "sip:SIP:erik@example.net", "SIP:erik@example.net"},
      {L" \"frida\" ", "sip:frida@example.org", " \"frida\" "},
      {L"Åsa", "sip:%C3%85sa@example.org", "\xC3\x85sa"},
  };
  for (const Case& c : cases) {
    resip::NameAddr out;
    mdl::MakeDialUriForDomain(L"example.org", c.typed, out);
    EXPECT_EQ(resip::Data::from(out.uri()).str(), c.uri) << c.uri;
    EXPECT_EQ(out.displayName().str(), c.displayName) << c.uri;
  }
}

// With an at sign typed, the missing host is not filled in from the domain.
TEST(DialUri, TextThatIsNoAddressFails) {
  resip::NameAddr out;
  EXPECT_THROW(mdl::MakeDialUriForDomain(L"example.org", L"bob@", out), resip::ParseException);
}

TEST(AddressHelpers, SmallTextHelpers) {
  struct Calendar {
    const wchar_t* list;
    const wchar_t* expected;
  };
  // The key is found in any case, and without a value the name is `calendar`. A comma inside
  // quotes or after a backslash does not end an entry, and those marks are removed: b\,c gives
  // b,c.
  const Calendar calendars[] = {
      {L"mailbox=anna,Calendar=Team", L"Team"},
      {L"calendar=Work", L"Work"},
      {L"calendar", L"calendar"},
      {L"", L"calendar"},
      {L"a=\"x,y\",calendar=\"My, own\"", L"My, own"},
      {L"a=1,calendar=b\\,c", L"b,c"},
  };
  for (const Calendar& c : calendars) EXPECT_EQ(mdl::FindCalendarName(c.list), c.expected) << c.list;

  std::wstring user = L"kept", host = L"kept";
  // Without an at sign both outputs stay as they were.
  EXPECT_EQ(mdl::SplitAddress(L"no at sign", user, host), std::wstring::npos);
  EXPECT_EQ(user + host, L"keptkept");
  // The result is the position of the first at sign, after the four letters of `anna`; a second
  // one belongs to the host.
  EXPECT_EQ(mdl::SplitAddress(L"anna@example.org@x", user, host), 4u);
  EXPECT_EQ(user, L"anna");
  EXPECT_EQ(host, L"example.org@x");

  // Each character counts as one byte: 61 62 FF gives YWL/.
  EXPECT_EQ(mdl::Base64EncodeString(L"ab\xFF"), L"YWL/");
  EXPECT_EQ(mdl::Base64DecodeString(L"YWL/"), L"ab\xFF");
  // Text that is not Base64 gives an empty result, not an exception.
  EXPECT_EQ(mdl::Base64DecodeString(L"not base64!"), L"");
  std::wstring sealed, opened;
  mdl::EncryptBase64String(sealed, "key", L"Åsa's secret");
  mdl::DecryptBase64String(opened, "key", sealed);
  EXPECT_NE(sealed, L"Åsa's secret");
  EXPECT_EQ(opened, L"Åsa's secret");
  mdl::EncryptBase64String(sealed, "", L"text");
  EXPECT_EQ(sealed, L"");
}

}  // namespace
