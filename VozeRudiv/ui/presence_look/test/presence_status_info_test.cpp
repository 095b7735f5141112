// A contact's presence as the rows show it, from the configuration's
// activity records (the clock is UTC: TZ is set for the tests).
#include "ui/presence_look/presence_status_info.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/presence/ipresentity.h"
#include "engine/remote_settings/remote_settings.h"
#include "ui/controls/look_helpers.h"

namespace {

// A contact whose activity, end time, own availability and basic status a test can set. The rights
// and the remaining texts are fixed.
struct PresentityDouble : mdl::IPresentity {
  bool IsActivityUpdateAllowed() const override { return true; }
  bool IsRoleUpdateAllowed() const override { return true; }
  bool IsNoteUpdateAllowed() const override { return true; }
  std::wstring GetActivity() const override { return activity; }
  std::wstring GetActivityExpiration() const override { return expiration; }
  std::wstring GetFuturePresenceAvailable() const override { return future; }
  std::wstring GetFuturePresencePermission() const override { return {}; }
  std::wstring GetDiversionAccess() const override { return {}; }
  std::wstring GetNote() const override { return {}; }
  std::wstring GetRole() const override { return {}; }
  Basic GetBasicStatus() const override { return basic; }
  std::wstring activity;
  std::wstring expiration;
  std::wstring future;
  Basic basic = Basic::Unknown;
};

// The records the tables below refer to, parsed once and shared. The ids "away" and "AWAY" differ
// only in case and have different availabilities, 2 and 0, so a look-up that ignored case would be
// caught by the rows "Neither" and "Away".
const mdl::RemoteSettings& Configuration() {
  static const mdl::RemoteSettings settings(
      "<user-info><user-settings><user-id>me</user-id><activities>"
      "<activity id=\"meeting\" available=\"0\">In a meeting</activity>"
      "<activity id=\"office\" available=\"1\">In the office</activity>"
      "<activity id=\"away\" available=\"2\">Away</activity>"
      "<activity id=\"AWAY\" available=\"0\">Away from the desk</activity>"
      "</activities></user-settings></user-info>");
  return settings;
}

// One contact and what the info must hold afterwards. For a row that is not found, the expected
// values are those the info had before the call.
struct PresentityRow {
  // Also becomes part of the test's name, so it has to be unique in its table and made of letters
  // and digits only.
  const char* name;
  std::wstring activity;
  std::wstring future;
  std::wstring expiration;
  bool inCall;
  bool found;
  std::wstring icon;
  std::wstring availability;
  // No value means that the info has no end time, which is also expected where the presence
  // carries one but its activity is not found.
  std::optional<std::wstring> end;
};

// Lets GoogleTest print a failing row by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const PresentityRow& r) { return out << r.name; }

class PresentityStatus : public testing::TestWithParam<PresentityRow> {};

TEST_P(PresentityStatus, FillsTheInfoFromTheActivityRecord) {
  const PresentityRow& row = GetParam();
  auto presentity = boost::make_shared<PresentityDouble>();
  presentity->activity = row.activity;
  presentity->future = row.future;
  presentity->expiration = row.expiration;
  gui::PresenceStatusInfo info;
  // A mark that shows whether the call touched the icon: rows that find nothing must still have
  // it.
  info.iconName = L"before.png";
  // Every row goes through the in-call function; with `inCall` false it has to give the contact's
  // ordinary status, so both paths share one table.
  EXPECT_EQ(gui::GetInCallStatusIconName(presentity, row.inCall, &Configuration(), info), row.found);
  EXPECT_EQ(info.iconName, row.icon);
  EXPECT_EQ(info.availabilityText, row.availability);
  EXPECT_EQ(info.expiration, row.end);
  // An in-call row counts as found even if its activity is not configured, and then there is no
  // record to compare. The "unknown" rows are left out for that reason.
  if (row.found && !row.activity.empty() && row.activity != L"unknown") {
    ASSERT_TRUE(info.activity);
    EXPECT_EQ(info.activity->id, row.activity);
  }
}

// The contact's own availability counts only when it is exactly "true" or "false": "True" leaves
// the office record at available. "AWAY" made available turns green, so the away lamp is for a
// record that is unavailable in the end. In a call the icon is replaced and the availability text
// is empty, whether or not the activity is known.
INSTANTIATE_TEST_SUITE_P(
    Table, PresentityStatus,
    testing::Values(
        PresentityRow{"Busy", L"meeting", L"", L"", false, true, L"status_red.png", L"Please don't disturb", {}},
        PresentityRow{"Available", L"office", L"", L"", false, true, L"status_green.png", L"Available", {}},
        // Away is not there, unlike busy: a lamp of its own shape.
        PresentityRow{"Away", L"AWAY", L"", L"", false, true, L"status_away.png", L"Please don't disturb", {}},
        PresentityRow{"AwayMadeAvailable", L"AWAY", L"true", L"", false, true, L"status_green.png", L"Available", {}},
        PresentityRow{"Neither", L"away", L"", L"", false, true, L"empty_18x18.png", L"", {}},
        // The presence's own word on its availability wins over the record's.
        PresentityRow{"FutureTrue", L"meeting", L"true", L"", false, true, L"status_green.png", L"Available", {}},
        PresentityRow{"FutureFalse", L"office", L"false", L"", false, true, L"status_red.png", L"Please don't disturb",
                      {}},
        PresentityRow{"FutureOther", L"office", L"True", L"", false, true, L"status_green.png", L"Available", {}},
        PresentityRow{"WithEnd", L"meeting", L"", L"2026-12-18T14:30:00Z", false, true, L"status_red.png",
                      L"Please don't disturb", L"2026-12-18T14:30:00Z"},
        // Nothing known: the info stays as it was.
        PresentityRow{"NoActivity", L"", L"", L"2026-12-18T14:30:00Z", false, false, L"before.png", L"", {}},
        PresentityRow{"UnknownActivity", L"unknown", L"", L"2026-12-18T14:30:00Z", false, false, L"before.png", L"",
                      {}},
        PresentityRow{"InCall", L"office", L"", L"", true, true, L"status_incall.png", L"", {}},
        PresentityRow{"InCallUnknownActivity", L"unknown", L"", L"", true, true, L"status_incall.png", L"", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both null arguments are allowed and answer false. The contact in the second half has a
// configured activity, so only the null configuration can be the cause.
TEST(PresenceStatus, WithoutAPresentityOrAConfigurationNothingIsFound) {
  gui::PresenceStatusInfo info;
  EXPECT_FALSE(gui::GetPresentityStatusInfo(nullptr, &Configuration(), info));
  auto presentity = boost::make_shared<PresentityDouble>();
  presentity->activity = L"office";
  EXPECT_FALSE(gui::GetPresentityStatusInfo(presentity, nullptr, info));
  EXPECT_FALSE(info.activity);
}

TEST(PresenceStatus, AnActivityReferenceTakesItsEndTimeEvenWhenUnknown) {
  gui::PresenceStatusInfo info;
  // The end time is copied before the id is looked up, so the info is changed although the answer
  // is false. A caller that reuses an info after a failure has to reckon with this.
  EXPECT_FALSE(gui::GetActivityStatusInfo({L"unknown", L"2026-12-18T14:30:00Z"}, 0, &Configuration(), info));
  EXPECT_EQ(info.expiration, std::optional<std::wstring>(L"2026-12-18T14:30:00Z"));
  EXPECT_TRUE(info.iconName.empty());

  // "meeting" is configured as busy, so 0 keeps it red, 1 turns it green and 2 makes it busy
  // again. The override counts differently from the record, where 0 is busy.
  for (const auto& [flag, icon] : {std::pair{0, L"status_red.png"}, std::pair{1, L"status_green.png"},
                                       std::pair{2, L"status_red.png"}}) {
    gui::PresenceStatusInfo filled;
    // An end time that is present but empty must come out as no value, or the text would later try
    // to read a date from it.
    EXPECT_TRUE(gui::GetActivityStatusInfo({L"meeting", std::wstring()}, flag, &Configuration(), filled));
    EXPECT_EQ(filled.iconName, icon) << flag;
    EXPECT_FALSE(filled.expiration) << "an empty end time is none";
  }
}

// 2026-12-18 10:00:00 UTC.
constexpr std::time_t kNow = 1797588000;

// One text to build at the fixed time `kNow`. An empty `language` stands for a user without a
// language setting.
struct TextRow {
  const char* name;
  bool withActivity;
  std::optional<std::wstring> expiration;
  std::wstring language;
  std::wstring text;
};

std::ostream& operator<<(std::ostream& out, const TextRow& r) { return out << r.name; }

class ActivityText : public testing::TestWithParam<TextRow> {};

// Fills the info by hand, without a presence or a configuration, so that only the formatting of
// the end time is tested. The clock is passed in, which keeps "today" the same on whatever day the
// tests run.
TEST_P(ActivityText, ShowsTheEndTimeAsTheDayAsks) {
  const TextRow& row = GetParam();
  gui::PresenceStatusInfo info;
  if (row.withActivity) info.activity = mdl::IRemoteSettings::Activity{L"meeting", 0, false, L"In a meeting"};
  info.expiration = row.expiration;
  EXPECT_EQ(info.GetActivityText(row.language, kNow), row.text);
}

// An end time that cannot be read, "tomorrow" or one with the zone letter Q, is dropped and the
// activity stands alone. An offset is taken off before the day and hour are shown: 15:30 at +01:00
// is 14:30 UTC. Fractions of a second are accepted, and so is a time without seconds. In these
// rows the language changes only the text with a date, where "fr" gives "until_fr".
INSTANTIATE_TEST_SUITE_P(
    Table, ActivityText,
    testing::Values(TextRow{"NoActivity", false, L"2026-12-18T14:30:00Z", L"", L""},
                    TextRow{"NoEnd", true, std::nullopt, L"", L"In a meeting"},
                    TextRow{"Unreadable", true, L"tomorrow", L"", L"In a meeting"},
                    TextRow{"BadZone", true, L"2026-12-18T14:30:00Q", L"", L"In a meeting"},
                    TextRow{"Today", true, L"2026-12-18T14:30:00Z", L"", L"In a meeting until 14:30"},
                    TextRow{"TodayWithOffset", true, L"2026-12-18T15:30:00.250+01:00", L"", L"In a meeting until 14:30"},
                    TextRow{"TodayInFrench", true, L"2026-12-18T14:30Z", L"fr", L"In a meeting until 14:30"},
                    TextRow{"AnotherDay", true, L"2026-12-19T09:05:00Z", L"", L"In a meeting until 12/19/26 09:05"},
                    TextRow{"AnotherDayInFrench", true, L"2026-12-19T09:05:00Z", L"fr",
                            L"In a meeting until_fr 12/19/26 09:05"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a list row draws: the in-call mark over any activity, the
// configuration's activity, the plain "available" and "busy" without one,
// nothing without a presentity.
TEST(PresenceLook, TheRowsPictureBadgeAndTextFollowThePresence) {
  // What the contact is and how its row must look. `basic` comes last and has a default, so rows
  // that do not care about it can leave it out.
  struct Case {
    const char* what;
    bool presentity;
    std::wstring activity;
    bool inCall;
    std::wstring icon;
    int badge;
    std::wstring text;
    PresentityDouble::Basic basic = PresentityDouble::Basic::Unknown;
  };
  using Basic = PresentityDouble::Basic;
  // The rows fix an order of precedence. A call wins over everything, then comes the configured
  // record, then the bare activity: "available" and "busy" are not configured here, so they get
  // their lamp from the word itself, and "lunch" gets none but is still shown as text. The basic
  // status is used only when the activity is empty: open looks available, closed reads "Offline"
  // without a lamp.
  for (const Case& c : std::vector<Case>{
           {"no presentity", false, L"", false, L"empty_18x18.png", gui::kBadgeNone, L""},
           {"in a call", true, L"office", true, L"status_incall.png", gui::kBadgeInCall, L"In a call"},
           {"a configured activity", true, L"meeting", false, L"status_red.png", gui::kBadgeBusy, L"In a meeting"},
           {"the configured away", true, L"AWAY", false, L"status_away.png", gui::kBadgeAway, L"Away from the desk"},
           {"an activity of neither kind", true, L"away", false, L"empty_18x18.png", gui::kBadgeNone, L"Away"},
           {"plain available", true, L"available", false, L"status_green.png", gui::kBadgeAvailable, L"available"},
           {"plain busy", true, L"busy", false, L"status_red.png", gui::kBadgeBusy, L"busy"},
           {"an unknown activity", true, L"lunch", false, L"empty_18x18.png", gui::kBadgeNone, L"lunch"},
           {"no activity, no basic status", true, L"", false, L"empty_18x18.png", gui::kBadgeNone, L""},
           {"only basic open", true, L"", false, L"status_green.png", gui::kBadgeAvailable, L"Available", Basic::Open},
           {"only basic closed", true, L"", false, L"empty_18x18.png", gui::kBadgeNone, L"Offline", Basic::Closed},
           {"basic open in a call", true, L"", true, L"status_incall.png", gui::kBadgeInCall, L"In a call", Basic::Open},
           {"an activity over basic closed", true, L"meeting", false, L"status_red.png", gui::kBadgeBusy,
            L"In a meeting", Basic::Closed},
           {"an unknown activity over basic open", true, L"lunch", false, L"empty_18x18.png", gui::kBadgeNone,
            L"lunch", Basic::Open}}) {
    // Stays null for the first row, which must give the defaults of the look.
    boost::shared_ptr<PresentityDouble> presentity;
    if (c.presentity) {
      presentity = boost::make_shared<PresentityDouble>();
      presentity->activity = c.activity;
      presentity->basic = c.basic;
    }
    // The settings store may be null here; none of the rows has an end time, so the text is that
    // of the activity alone.
    const gui::PresenceLook look = gui::LookOfPresence(presentity, c.inCall, &Configuration(), nullptr);
    EXPECT_EQ(look.statusIcon, c.icon) << c.what;
    EXPECT_EQ(look.badge, c.badge) << c.what;
    EXPECT_EQ(look.text, c.text) << c.what;
  }
}

// Each unavailable activity a server may configure, as its row shows it:
// one who is not there (away, at lunch, on holiday) has the away lamp and
// badge (clock hands), one who is there but not to be disturbed (busy, in
// a meeting, on the phone, anything else) the busy ones (a bar), each with
// the activity's words beside it, so that neither is told by colour alone.
TEST(PresenceLook, EveryActivityHasTheLampOfWhereThePartyIs) {
  // Apart from "available", each record has availability 0, so the choice between the away and the
  // busy lamp can come only from the id. "Vacation" is written with a capital to show that this
  // choice ignores case, unlike the look-up of the record.
  static const mdl::RemoteSettings server(
      "<user-info><user-settings><user-id>me</user-id><activities>"
      "<activity id=\"available\" available=\"1\">Available</activity>"
      "<activity id=\"busy\" available=\"0\">Busy</activity>"
      "<activity id=\"meeting\" available=\"0\">In a meeting</activity>"
      "<activity id=\"on-the-phone\" available=\"0\">On the phone</activity>"
      "<activity id=\"away\" available=\"0\">Away</activity>"
      "<activity id=\"lunch\" available=\"0\">Out for lunch</activity>"
      "<activity id=\"Vacation\" available=\"0\">On holiday</activity>"
      "<activity id=\"travel\" available=\"0\">Travelling</activity>"
      "<activity id=\"lunch-desk\" available=\"0\">Lunch at the desk</activity>"
      "</activities></user-settings></user-info>");
  // The text is checked beside the lamp because several activities share one lamp and only the
  // words tell them apart.
  struct Case {
    std::wstring activity;
    std::wstring icon;
    int badge;
    std::wstring text;
  };
  // The four away rows and the three busy ones before them differ in nothing but their id and
  // words. "lunch-desk" contains "lunch" and must still be busy, so a test for a part of the id
  // would fail here.
  for (const Case& c : std::vector<Case>{
           {L"available", L"status_green.png", gui::kBadgeAvailable, L"Available"},
           {L"busy", L"status_red.png", gui::kBadgeBusy, L"Busy"},
           {L"meeting", L"status_red.png", gui::kBadgeBusy, L"In a meeting"},
           {L"on-the-phone", L"status_red.png", gui::kBadgeBusy, L"On the phone"},
           {L"away", L"status_away.png", gui::kBadgeAway, L"Away"},
           {L"lunch", L"status_away.png", gui::kBadgeAway, L"Out for lunch"},
           {L"Vacation", L"status_away.png", gui::kBadgeAway, L"On holiday"},
           {L"travel", L"status_away.png", gui::kBadgeAway, L"Travelling"},
           // Only the whole word: one there at the desk is busy.
           {L"lunch-desk", L"status_red.png", gui::kBadgeBusy, L"Lunch at the desk"}}) {
    auto presentity = boost::make_shared<PresentityDouble>();
    presentity->activity = c.activity;
    // Not in a call, since the in-call picture would hide the lamp this test is about.
    const gui::PresenceLook look = gui::LookOfPresence(presentity, false, &server, nullptr);
    EXPECT_EQ(look.statusIcon, c.icon) << c.activity;
    EXPECT_EQ(look.badge, c.badge) << c.activity;
    EXPECT_EQ(look.text, c.text) << c.activity;
  }
}

}  // namespace
