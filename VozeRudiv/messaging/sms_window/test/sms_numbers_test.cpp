// What a recipient's number box offers: the record's numbers in their
// order with the mobile one chosen, the identity's number, a number chosen
// before kept, and the entry that says there is none.
#include "messaging/sms_window/sms_numbers.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/contact/contact.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/remote_id.h"
#include "engine/labels/phone_label_manager.h"

namespace {

// The built-in labels (no server, nothing stored).
mdl::labels::IPhoneLabelManager* Labels() {
  static const auto labels = mdl::labels::PhoneLabelManager::Create({}, {});
  return labels.get();
}

mdl::Contact Person(const std::wstring& name, const std::wstring& number) {
  return mdl::Contact(mdl::RemoteId(number, number.empty() ? L"ann@example.com" : L"", name, L"", false));
}

TEST(SmsNumbersTest, TheRecordsNumbersComeInTheirOrderAndTheMobileOneIsChosen) {
  mdl::ContactInfo record;
  record.homeNumbers = {{L"", L""}, {L"+49 (30) 111-22", L""}};
  // A number's own label by its value; one the labels do not hold reads
  // as its kind, in the contact card's words.
  record.mobileNumbers = {{L"0170 333", L"MAIN"}, {L"0171 444", L"CAR"}};
  record.workNumbers = {{L"+4930999", L""}};
  const mdl::Contact ann = Person(L"Ann", L"+4930999");
  const gui::SmsNumberChoices choices = gui::SmsNumbersOf(ann, &record, L"", Labels());
  const std::vector<gui::SmsNumberChoice> expected = {
      {L"Ann Work +4930999", L"+4930999"},
      {L"Ann Home +49 (30) 111-22", L"+493011122"},
      {L"Ann Main 0170 333", L"0170333"},
      {L"Ann Mobile 0171 444", L"0171444"},
  };
  EXPECT_EQ(choices.items, expected);
  EXPECT_EQ(choices.selected, 2u);
  // The number chosen before stays chosen when it is still there.
  EXPECT_EQ(gui::SmsNumbersOf(ann, &record, L"+493011122", Labels()).selected, 1u);
  EXPECT_EQ(gui::SmsNumbersOf(ann, &record, L"999", Labels()).selected, 2u);
}

TEST(SmsNumbersTest, WithoutARecordTheIdentitysNumberOrAnEntryThatSaysThereIsNone) {
  struct Case {
    const wchar_t* name;
    const wchar_t* number;
    gui::SmsNumberChoice expected;
  };
  const std::vector<Case> cases = {
      {L"Ann", L"+4930 123", {L"Ann +4930 123", L"+4930123"}},
      {L"Ann", L"", {L"Ann has no number", L""}},
      {L"", L"", {L"ann@example.com has no number", L""}},
  };
  for (const Case& c : cases) {
    const gui::SmsNumberChoices choices = gui::SmsNumbersOf(Person(c.name, c.number), nullptr, L"", Labels());
    ASSERT_EQ(choices.items.size(), 1u) << c.name;
    EXPECT_EQ(choices.items[0], c.expected) << c.name;
    EXPECT_EQ(choices.selected, 0u);
  }
}

}  // namespace
