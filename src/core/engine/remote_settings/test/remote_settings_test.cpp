#include "engine/remote_settings/remote_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "../../../brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "engine/date_time_text.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/test/document_text.h"

namespace {

using rstest::UserInfo;
using rstest::UserSettings;
using rstest::Configuration;

using testing::ElementsAre;
using testing::IsEmpty;

typedef std::vector<std::pair<std::wstring, std::wstring>> Misses;

// Records every failed lookup the settings report.
class MissRecorder {
 public:
  explicit MissRecorder(mdl::RemoteSettings& settings)
      : connection_(settings.ConnectSettingNotFound(
            [this](const std::wstring& kind, const std::wstring& key) { misses.emplace_back(kind, key); })) {}

  Misses misses;

 private:
  mdl::RemoteSettings::SettingNotFoundSignal::Connection connection_;
};

bool Logged(const testsupport::LogCapture& capture, const std::string& text) {
  for (const std::string& line : capture.Lines()) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(RemoteSettingsTest, UserAtDomainNeedsBothNonEmpty) {
  struct Row {
    std::string body;
    std::wstring atDomain;
    std::wstring userId;
  };
  const Row rows[] = {
      {"<user-settings><user-id>asa</user-id></user-settings><sip-server-settings><domain>example.org</domain>"
       "</sip-server-settings>",
       L"asa@example.org", L"asa"},
      {"<user-settings><user-id>asa</user-id></user-settings>", L"", L"asa"},
      {"<user-settings><user-id/></user-settings><sip-server-settings><domain>example.org</domain>"
       "</sip-server-settings>",
       L"", L""},
      {"<sip-server-settings><domain>example.org</domain></sip-server-settings>", L"", L"fallback"},
  };
  for (const Row& row : rows) {
    const mdl::RemoteSettings settings{UserInfo(row.body)};
    EXPECT_EQ(settings.GetUserAtDomain(), row.atDomain) << row.body;
    EXPECT_EQ(settings.GetUserId(L"fallback"), row.userId) << row.body;
  }
}

TEST(RemoteSettingsTest, ServerBaseUrlIsTheSetPresenceUrlsSchemeAndAuthority) {
  struct Row {
    std::optional<std::string> setPresenceUrl;  // none: no element
    std::wstring expected;
    bool warned;
  };
  const Row rows[] = {
      {"https://pbx.example.org:8443/presence/set", L"https://pbx.example.org:8443", false},
      {"http://pbx.example.org/presence", L"http://pbx.example.org", false},
      {"https://pbx.example.org", L"https://pbx.example.org", false},
      {"ftp://pbx.example.org/presence", L"fallback", true},
      {"", L"fallback", false},
      {std::nullopt, L"fallback", false},
  };
  for (const Row& row : rows) {
    const std::string body =
        row.setPresenceUrl ? "<set-presence-url>" + *row.setPresenceUrl + "</set-presence-url>" : "";
    const mdl::RemoteSettings settings{Configuration(body)};
    testsupport::LogCapture capture;
    // Asked for every REST request, each presence change among them: the
    // document is told once.
    for (int asked = 0; asked < 10; ++asked) EXPECT_EQ(settings.GetServerBaseUrl(L"fallback"), row.expected) << body;
    EXPECT_EQ(Logged(capture, "Could not extract base server url from GetSetPresenceUrl:" +
                                  row.setPresenceUrl.value_or("")),
              row.warned)
        << body;
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("Could not extract") != std::string::npos; }),
              row.warned ? 1 : 0)
        << body;
  }
}

TEST(RemoteSettingsTest, AFailedSplitDoesNotLogTheUrlsQuery) {
  const mdl::RemoteSettings settings{
      Configuration("<set-presence-url>HTTPS://pbx.example.org/set?t=ticket-secret</set-presence-url>")};
  testsupport::LogCapture capture;
  EXPECT_EQ(settings.GetServerBaseUrl(L"fallback"), L"fallback");
  EXPECT_TRUE(Logged(capture, "GetSetPresenceUrl:HTTPS://pbx.example.org/set"));
  EXPECT_FALSE(Logged(capture, "ticket-secret"));
}

TEST(RemoteSettingsTest, FindFieldAlsoFindsTheIdWithoutItsPrefix) {
  mdl::RemoteSettings settings{UserSettings(
      "<fields><field><id>dept</id><label>Department</label></field>"
      "<field><id>brisol:room</id><label>Room</label></field></fields>")};
  MissRecorder recorder(settings);
  mdl::IRemoteSettings::Field field;
  EXPECT_TRUE(settings.FindField(L"dept", field));
  EXPECT_EQ(field, (mdl::IRemoteSettings::Field{L"dept", L"Department"}));
  EXPECT_TRUE(settings.FindField(L"brisol:dept", field));
  EXPECT_EQ(field, (mdl::IRemoteSettings::Field{L"brisol:dept", L"Department"}));
  EXPECT_TRUE(settings.FindField(L"brisol:room", field));
  EXPECT_EQ(field, (mdl::IRemoteSettings::Field{L"brisol:room", L"Room"}));
  EXPECT_THAT(recorder.misses, IsEmpty());

  EXPECT_FALSE(settings.FindField(L"brisol:floor", field));
  EXPECT_FALSE(settings.FindField(L"room", field));
  EXPECT_EQ(field, (mdl::IRemoteSettings::Field{L"brisol:room", L"Room"}));
  EXPECT_THAT(recorder.misses, ElementsAre(std::make_pair(L"brisolfield", L"brisol:floor"),
                                           std::make_pair(L"brisolfield", L"room")));
}

TEST(RemoteSettingsTest, FindActivityCopiesTheFirstMatchAndReportsMisses) {
  mdl::RemoteSettings settings{UserSettings(
      "<activities><activity id=\"busy\" available=\"0\">Busy</activity>"
      "<activity id=\"busy\">Also busy</activity></activities>")};
  MissRecorder recorder(settings);
  testsupport::LogCapture capture;
  mdl::IRemoteSettings::Activity activity;
  EXPECT_TRUE(settings.FindActivity(L"busy", activity));
  EXPECT_EQ(activity, (mdl::IRemoteSettings::Activity{L"busy", 0, false, L"Busy"}));

  EXPECT_FALSE(settings.FindActivity(L"", activity));
  EXPECT_THAT(recorder.misses, IsEmpty());

  EXPECT_FALSE(settings.FindActivity(L"Busy", activity));
  EXPECT_EQ(activity.id, L"busy");
  EXPECT_THAT(recorder.misses, ElementsAre(std::make_pair(L"activity", L"Busy")));
  EXPECT_TRUE(Logged(capture, "Did not find activity with ID Busy"));
}

TEST(RemoteSettingsTest, FindRoleTextLeavesTheIdAsTextWhenItMisses) {
  mdl::RemoteSettings settings{UserSettings("<roles><role id=\"sales\">Sales</role></roles>")};
  MissRecorder recorder(settings);
  std::wstring text;
  EXPECT_TRUE(settings.FindRoleText(L"sales", text));
  EXPECT_EQ(text, L"Sales");
  EXPECT_FALSE(settings.FindRoleText(L"support", text));
  EXPECT_EQ(text, L"support");
  EXPECT_FALSE(settings.FindRoleText(L"", text));
  EXPECT_EQ(text, L"");
  EXPECT_THAT(recorder.misses, ElementsAre(std::make_pair(L"role", L"support"), std::make_pair(L"role", L"")));
}

TEST(RemoteSettingsTest, SettingsWithoutADocumentReportEveryLookupAsMissing) {
  mdl::RemoteSettings settings;
  MissRecorder recorder(settings);
  mdl::IRemoteSettings::Field field;
  mdl::IRemoteSettings::Activity activity;
  std::wstring text;
  EXPECT_FALSE(settings.FindField(L"f", field));
  EXPECT_FALSE(settings.FindActivity(L"a", activity));
  EXPECT_FALSE(settings.FindRoleText(L"r", text));
  EXPECT_FALSE(settings.IsFeatureEnabled(mdl::feature::kCti));
  EXPECT_FALSE(settings.IsPasswordDateExpired());
  EXPECT_FALSE(settings.IsPasswordWarningToBeShown(text));
  EXPECT_EQ(settings.GetAnswerPlaceLabel(L"desk"), L"desk");
  EXPECT_EQ(settings.GetReconfigServerAddress(), L"");
  EXPECT_THAT(recorder.misses, ElementsAre(std::make_pair(L"brisolfield", L"f"), std::make_pair(L"activity", L"a"),
                                           std::make_pair(L"role", L"r")));
}

TEST(RemoteSettingsTest, AnswerPlaceLabelByTypeOrTheTypeItself) {
  const mdl::RemoteSettings settings{UserSettings(
      "<answerplaces><answerplace type=\"mobile\" label=\"Work mobile\" uri=\"sip:1\"/>"
      "<answerplace type=\"mobile\" label=\"Another mobile\" uri=\"sip:2\"/></answerplaces>")};
  // The first in label order.
  EXPECT_EQ(settings.GetAnswerPlaceLabel(L"mobile"), L"Another mobile");
  EXPECT_EQ(settings.GetAnswerPlaceLabel(L"desk"), L"desk");
}

TEST(RemoteSettingsTest, CollaborationNeedsItsUrlAndOneOfItsFeatures) {
  struct Row {
    const char* url;
    const char* features;
    bool expected;
  };
  const Row rows[] = {
      {"https://r", "<feature><name>collaboration</name><enabled>true</enabled></feature>", true},
      {"https://r", "<feature><name>rudoveCollaboration</name><enabled>true</enabled></feature>", true},
      {"https://r", "<feature><name>collaboration</name><enabled>false</enabled></feature>", false},
      {"", "<feature><name>collaboration</name><enabled>true</enabled></feature>", false},
  };
  for (const Row& row : rows) {
    const mdl::RemoteSettings settings{
        UserInfo(std::string("<configuration-settings><rudove-url>") + row.url +
                 "</rudove-url></configuration-settings><user-settings><features>" + row.features +
                 "</features></user-settings>")};
    EXPECT_EQ(settings.IsRudoveCollaborationEnabled(), row.expected) << row.url << row.features;
  }
}

std::string InDays(double days) {
  const boost::posix_time::ptime now = boost::posix_time::second_clock::universal_time();
  return brisol::WideToUtf8(
      mdl::ToIsoDateTimeString(now + boost::posix_time::seconds(static_cast<long>(days * 24 * 3600))));
}

TEST(RemoteSettingsTest, PasswordExpiryAndItsWarning) {
  struct Row {
    const char* what;
    std::optional<std::string> expiry;
    std::optional<std::string> warning;
    bool expired;
    bool warned;
  };
  const double hour = 1.0 / 24;
  const Row rows[] = {
      {"expired an hour ago", InDays(-hour), std::nullopt, true, true},
      {"20 days ahead, default warning", InDays(20), std::nullopt, false, false},
      {"10 days ahead, default warning", InDays(10), std::nullopt, false, true},
      {"10 days ahead, warning in 5 days", InDays(10), InDays(5), false, false},
      {"10 days ahead, warning since yesterday", InDays(10), InDays(-1), false, true},
      {"20 days ahead, warning date unreadable", InDays(20), std::string("soon"), false, false},
      {"10 days ahead, warning date empty", InDays(10), std::string(""), false, true},
      {"no expiry date", std::nullopt, InDays(-1), false, false},
      {"empty expiry date", std::string(""), InDays(-1), false, false},
      {"unreadable expiry date", std::string("2020-13-01T00:00:00Z"), InDays(-1), false, false},
      // No date at all: no expiry, and no warning that would hand out "soon"
      // as the date, whatever the warning date says.
      {"expiry date that is no date", std::string("soon"), InDays(-1), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string body;
    if (row.expiry) body += "<password-expire-date>" + *row.expiry + "</password-expire-date>";
    if (row.warning) body += "<password-expire-warning-date>" + *row.warning + "</password-expire-warning-date>";
    const mdl::RemoteSettings settings{UserInfo(body)};
    EXPECT_EQ(settings.IsPasswordDateExpired(), row.expired);
    std::wstring date = L"untouched";
    EXPECT_EQ(settings.IsPasswordWarningToBeShown(date), row.warned);
    EXPECT_EQ(date, row.warned ? brisol::Utf8ToWide(*row.expiry) : L"untouched");
  }
}

}  // namespace
