#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "engine/contact/icontact.h"
#include "engine/contact/outlook_contact.h"
#include "support/glib_loop.h"

namespace {

class TestContact : public mdl::Contact {
 public:
  using mdl::Contact::Contact;
  using mdl::Contact::EmitChanged;
  using mdl::Contact::EmitDialogsChanged;
  using mdl::Contact::SetContactInfo;
  using mdl::Contact::SetSecondaryRemoteId;
};

boost::shared_ptr<TestContact> contact(const wchar_t* address, bool anonymous = false, bool asserted = false) {
  mdl::RemoteId id(L"", address, L"Display", L"", anonymous);
  id.SetAsserted(asserted);
  return boost::make_shared<TestContact>(id);
}

TEST(Contact, AnswersForAnonymousAndAssertedIdentities) {
  auto anonymous = contact(L"a@example.com", true);
  EXPECT_EQ(anonymous->GetDisplayName(), L"Anonymous");
  EXPECT_EQ(anonymous->GetAddress(), L"anonymous@anonymous.invalid");
  EXPECT_EQ(anonymous->GetPhoneNumber(), L"Anonymous");
  EXPECT_EQ(anonymous->GetNumberOrAddress(), L"Anonymous");

  auto fromSip = contact(L"b@example.com");
  auto record = std::make_unique<mdl::ContactInfo>();
  record->displayName = L"From vCard";
  fromSip->SetContactInfo(std::move(record));
  EXPECT_EQ(fromSip->GetDisplayName(), L"From vCard");
  auto asserted = contact(L"c@example.com", false, true);
  auto fromVcard = std::make_unique<mdl::ContactInfo>();
  fromVcard->displayName = L"From vCard";
  asserted->SetContactInfo(std::move(fromVcard));
  EXPECT_EQ(asserted->GetDisplayName(), L"Display");
  mdl::RemoteId secondary;
  EXPECT_FALSE(asserted->GetSecondaryRemoteId(secondary));
}

TEST(Contact, ADisplayNameFallsBackToTheNumberThenTheAddress) {
  struct Case {
    const char* name;
    const wchar_t* number;
    const wchar_t* address;
    const wchar_t* displayName;
    bool emptyRecord;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"number and address", L"+4930123", L"n@example.com", L"", false, L"+4930123"},
      {"address only", L"", L"a@example.com", L"", false, L"a@example.com"},
      {"number only, a record without a name", L"+4930123", L"", L"", true, L"+4930123"},
      {"a display name wins over both", L"+4930123", L"n@example.com", L"Nina", true, L"Nina"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mdl::RemoteId id(c.number, c.address, c.displayName, L"", false);
    id.SetAsserted(false);
    TestContact contact(id);
    if (c.emptyRecord) contact.SetContactInfo(std::make_unique<mdl::ContactInfo>());
    EXPECT_EQ(contact.GetDisplayName(), c.expected);
  }
}

TEST(Contact, GivesItsSecondIdentityWhenItHasOne) {
  auto called = contact(L"called@example.com");
  const mdl::RemoteId referrer(L"+4930999", L"ref@example.com", L"Referrer", L"", false);
  called->SetSecondaryRemoteId(referrer);
  mdl::RemoteId out;
  ASSERT_TRUE(called->GetSecondaryRemoteId(out));
  EXPECT_TRUE(out.IsIdenticalTo(referrer));
  EXPECT_EQ(called->GetRemoteId().GetAddress(), L"called@example.com");  // the first identity stays

  mdl::IContact handle(called);
  mdl::RemoteId throughHandle;
  ASSERT_TRUE(handle.GetSecondaryRemoteId(throughHandle));
  EXPECT_EQ(throughHandle.GetDisplayName(), L"Referrer");
}

TEST(IContact, ForwardsChangesAndNotifiesOnceShortlyAfterASwap) {
  auto first = contact(L"first@example.com");
  mdl::IContact handle(first);
  std::vector<std::string> events;
  const auto changed = handle.ConnectChanged([&events] { events.push_back("changed"); });
  const auto state = handle.ConnectStateChanged([&events] { events.push_back("state"); });

  first->EmitChanged();
  first->EmitDialogsChanged();
  EXPECT_EQ(events, (std::vector<std::string>{"changed", "state"}));
  events.clear();

  handle.SetContact(first);  // the same contact: nothing
  testsupport::RunLoopFor(std::chrono::milliseconds(30));
  EXPECT_TRUE(events.empty());

  auto second = contact(L"second@example.com");
  auto third = contact(L"third@example.com", false, true);
  handle.SetContact(second);
  handle.SetContact(third);
  EXPECT_TRUE(events.empty());  // later, not inside the swap
  ASSERT_TRUE(testsupport::RunLoopUntil([&events] { return events.size() == 2; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(30));
  EXPECT_EQ(events, (std::vector<std::string>{"changed", "state"}));
  EXPECT_EQ(handle.GetAddress(), L"third@example.com");
  EXPECT_TRUE(handle.IsRemoteIdAsserted());

  events.clear();
  second->EmitChanged();  // no longer held
  third->EmitChanged();
  EXPECT_EQ(events, (std::vector<std::string>{"changed"}));
}

TEST(OutlookContact, FillsARecordDroppingSecondNumbersAndSpaces) {
  OutlookContact outlook;
  outlook.FullName = L"Ada Lovelace";
  outlook.BusinessTelephoneNumber = L" +44 20  7946 0958 ";
  outlook.Business2TelephoneNumber = L"+44 1";
  outlook.Home2TelephoneNumber = L"+44 2";
  outlook.MobileTelephoneNumber = L"   ";
  outlook.OtherFaxNumber = L"+44 3";
  outlook.Email3Address = L"ada@example.com";
  outlook.Title = L"Countess";
  const OutlookContactEntry entry = OutlookContactEntry::From(outlook);

  Contact record;
  record.furtherText = L"stale";
  record.FillFromOutlookEntry(entry);
  EXPECT_EQ(record.fullName, L"Ada Lovelace");
  EXPECT_EQ(record.businessNumbers, (Contact::NumberList{{L"+442079460958", L""}}));
  EXPECT_TRUE(record.mobileNumbers.empty());
  EXPECT_TRUE(record.homeNumbers.empty());
  EXPECT_EQ(record.otherFaxNumbers.front().first, L"+443");
  EXPECT_EQ(record.email3, L"ada@example.com");
  EXPECT_EQ(record.jobTitle, L"Countess");
  EXPECT_TRUE(record.furtherText.empty());

  Contact::AddNumber(record.businessNumbers, L"+44 2079460958");
  EXPECT_EQ(record.businessNumbers.size(), 1u);

  OutlookContactEntry nulls;
  Contact empty;
  empty.FillFromOutlookEntry(nulls);
  EXPECT_TRUE(empty.fullName.empty());
  EXPECT_TRUE(empty.businessNumbers.empty());
}

}  // namespace
