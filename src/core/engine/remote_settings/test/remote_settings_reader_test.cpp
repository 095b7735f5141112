/*
 * Feeds small XML documents to the remote settings reader and checks what comes out. Most tests
 * build a RemoteSettings from the text and ask its accessors, while those that need a raw stored
 * value or the feature map call ReadRemoteSettingsDocument instead. One large document covers the
 * normal case, and the shorter ones, usually wrapped by UserInfo, each pin an edge: missing,
 * repeated, malformed or unknown content. Together they separate input that throws
 * SettingsException from input that is adjusted, ignored or answered with the caller's fallback.
 * Each test builds its own settings, so the tests share no mutable state and can run in any order.
 */
#include "engine/remote_settings/remote_settings_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/remote_settings/settings_exception.h"
#include "engine/remote_settings/test/document_text.h"

namespace {

using rstest::UserInfo;

using testing::ElementsAre;
using testing::IsEmpty;
// These short names let expected values be written as brace lists, in the member order of each
// type; reordering members in the interface would change what the rows below mean.
typedef mdl::IRemoteSettings::Activity Activity;
typedef mdl::IRemoteSettings::Role Role;
typedef mdl::IRemoteSettings::AnswerPlace AnswerPlace;
typedef mdl::IRemoteSettings::Line Line;
typedef mdl::IRemoteSettings::Codec Codec;
typedef mdl::IRemoteSettings::EmergencyWarning EmergencyWarning;
// Integer picks one stored number out of the values object through its index operator. The result
// is compared as an optional, so "not set" can be told apart from any number.
typedef mdl::RemoteSettingsValues::Integer Integer;

// Every section and every element the client reads, once.
const char kFullDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<user-info xmlns="urn:brisol:user-info">
  <user-settings>
    <display-name>Åsa Nilsson</display-name>
    <user-id>asa</user-id>
    <user-password>pa&amp;ss</user-password>
    <activities>
      <activity id="available" default="true" available="1">Available</activity>
      <activity id="busy" available="0">Busy</activity>
      <activity id="away">Away</activity>
      Lunch,"Out, at a meeting"
    </activities>
    <roles>
      <role id="sales">Sales</role>
      <role id="support" default="true">Support</role>
      Admin
    </roles>
    <fields>
      <field><id>dept</id><label>Department</label></field>
      <field><id>room</id></field>
    </fields>
    <locale><country>SE</country><language>sv</language><variant>x1</variant></locale>
    <outbound-line>
      <line service="mobile" phonenumber="+46701234567" description="Mobile line"/>
      <line service="office" phonenumber="+4681234567" description="Office"/>
    </outbound-line>
    <features>
      <feature><name>cti</name><enabled>true</enabled><value>v5</value></feature>
      <feature><name>collaboration</name><enabled>false</enabled></feature>
      <feature><name>b2buaMode</name><enabled>true</enabled></feature>
    </features>
    <answerplaces>
      <answerplace type="mobile" label="Mobile" uri="sip:+46701234567@example.org"/>
      <answerplace type="desk" label="Desk" uri="sip:1001@example.org"/>
    </answerplaces>
    <exchange-settings>
      <userid>asa@example.org</userid>
      <url>https://mail.example.org/ews/exchange.asmx</url>
      <port>443</port>
      <period>120</period>
      <busy-threshold>900</busy-threshold>
    </exchange-settings>
    <emergency-warning enabled="true">Calls to 112 go out on the mobile line</emergency-warning>
  </user-settings>
  <sip-server-settings>
    <proxy>sip.example.org:5061</proxy>
    <realm>example.org</realm>
    <domain>example.org</domain>
  </sip-server-settings>
  <configuration-settings>
    <send-tos>184</send-tos>
    <session-expires>1800</session-expires>
    <rtp-start-port>40000</rtp-start-port>
    <rtp-stop-port>40999</rtp-stop-port>
    <subscription-expires>3600</subscription-expires>
    <registration-expires>600</registration-expires>
    <publish-expires>900</publish-expires>
    <call-log-refresh>300</call-log-refresh>
    <publish-idle-threshold>-5</publish-idle-threshold>
    <publish-idle>1</publish-idle>
    <acd-view enabled="true"/>
    <attendant-view enabled="false"/>
    <header-answer-mode enabled="true"/>
    <codecs>
      <codec name="OPUS" rate="48000"/>
      <codec name="PCMA" rate="8000"/>
    </codecs>
    <sms-character-limit>160</sms-character-limit>
    <acd-login-url>https://pbx.example.org/acd</acd-login-url>
    <attendant-login-url>https://pbx.example.org/attendant</attendant-login-url>
    <contact-list-uri>sip:contacts@example.org</contact-list-uri>
    <call-list-uri>sip:calls@example.org</call-list-uri>
    <history-url>https://pbx.example.org/history</history-url>
    <call-park-uri>sip:park@example.org</call-park-uri>
    <music-on-hold-uri>sip:moh@example.org</music-on-hold-uri>
    <recording-uri>sip:record@example.org</recording-uri>
    <conference-factory-uri>sip:conf@example.org</conference-factory-uri>
    <conference-setup-uri>https://pbx.example.org/conf</conference-setup-uri>
    <edit-contacts-url>https://pbx.example.org/contacts/edit</edit-contacts-url>
    <self-provisioning-url>https://pbx.example.org/self</self-provisioning-url>
    <user-profile-url>https://pbx.example.org/profile</user-profile-url>
    <one-time-self-provisioning-url>https://pbx.example.org/self/once</one-time-self-provisioning-url>
    <one-time-user-profile-url>https://pbx.example.org/profile/once</one-time-user-profile-url>
    <unified-messaging-url>https://pbx.example.org/um</unified-messaging-url>
    <set-presence-url>https://pbx.example.org:8443/presence/set?x=1</set-presence-url>
    <book-conference-url>https://pbx.example.org/book</book-conference-url>
    <start-rudove-url>https://rudove.example.org/start</start-rudove-url>
    <call-routing-url>https://pbx.example.org/routing</call-routing-url>
    <click-to-call-url>https://pbx.example.org/c2c</click-to-call-url>
    <send-sms-url>https://pbx.example.org/sms</send-sms-url>
    <nightmode-url>https://pbx.example.org/night</nightmode-url>
    <upgrade-download-url>https://pbx.example.org/download</upgrade-download-url>
    <tickets-url>https://pbx.example.org/api/tickets</tickets-url>
    <comm-log-url>https://pbx.example.org/api/commlog</comm-log-url>
    <phone-labels-uri>https://pbx.example.org/api/labels</phone-labels-uri>
    <personal-contacts-uri>https://pbx.example.org/api/contacts</personal-contacts-uri>
    <buddy-list-uri>https://pbx.example.org/api/buddies</buddy-list-uri>
    <presence-uri>https://pbx.example.org/api/presence</presence-uri>
    <timezone-uri>https://pbx.example.org/api/tz</timezone-uri>
    <rudove-url>https://rudove.example.org</rudove-url>
    <legal-url>https://example.org/legal</legal-url>
    <uc-analytics-portal-url>https://analytics.example.org</uc-analytics-portal-url>
    <privacy-url>https://example.org/privacy</privacy-url>
    <webattendant-url>https://pbx.example.org/webattendant</webattendant-url>
    <reseller-webpage-url>https://reseller.example.org</reseller-webpage-url>
    <device-id>dev-42</device-id>
    <brand-name>Example Phone</brand-name>
    <system-http-url>https://pbx.example.org/system</system-http-url>
    <reseller-external-http-url>https://reseller.example.org/ext</reseller-external-http-url>
  </configuration-settings>
  <security-settings>
    <tls-support>mandatory</tls-support>
    <srtp-support>prefer</srtp-support>
  </security-settings>
  <widgets>
    <widget url="https://widgets.example.org/a"/>
    <widget url="https://widgets.example.org/b"/>
  </widgets>
  <server-messages>
    <upgrade>
      <recommended-version>5.1.0.0</recommended-version>
      <required-version>4.0.0.0</required-version>
    </upgrade>
  </server-messages>
  <configuration-expires>86400</configuration-expires>
  <reconfigure-url>https://pbx2.example.org</reconfigure-url>
  <password-expire-date>2031-01-01T00:00:00Z</password-expire-date>
  <password-expire-warning-date>2030-12-01T00:00:00Z</password-expire-warning-date>
</user-info>)";

// Each element has its own value where possible, so an accessor wired to the wrong element fails
// here. The display name holds a raw non-ASCII letter and the document declares UTF-8, so this
// source must stay saved and compiled as UTF-8 for the name to match.
TEST(RemoteSettingsReaderTest, FullDocumentFillsEverySection) {
  const mdl::RemoteSettings settings{std::string(kFullDocument)};

  // User.
  EXPECT_EQ(settings.GetDisplayName(), L"\u00C5sa Nilsson");
  // The fallbacks here and below differ from the document's values, so a check can't pass merely
  // because the element was missed and the fallback came back.
  EXPECT_EQ(settings.GetUserId(L"-"), L"asa");
  // The entity in the document is resolved by the XML parser, so the accessor gives a plain
  // ampersand.
  EXPECT_EQ(settings.GetUserPassword(), L"pa&ss");
  // The second member is the availability: 1 and 0 come from the attribute, -1 stands for a
  // missing attribute, and entries from the comma-separated text get 0. That text follows the
  // elements, loses the line breaks and indentation around it, and uses each entry as both id and
  // label. The quotes keep "Out, at a meeting" in one piece.
  EXPECT_THAT(settings.GetActivities(),
              ElementsAre(Activity{L"available", 1, true, L"Available"}, Activity{L"busy", 0, false, L"Busy"},
                          Activity{L"away", -1, false, L"Away"}, Activity{L"Lunch", 0, false, L"Lunch"},
                          Activity{L"Out, at a meeting", 0, false, L"Out, at a meeting"}));
  EXPECT_EQ(settings.GetDefaultActivityId(), L"available");
  // Roles mix elements and text in the same way as activities: Admin comes from the loose text,
  // serves as its own id and label, and is not a default.
  EXPECT_THAT(settings.GetRoles(), ElementsAre(Role{L"sales", false, L"Sales"}, Role{L"support", true, L"Support"},
                                               Role{L"Admin", false, L"Admin"}));
  EXPECT_EQ(settings.GetDefaultRoleId(), L"support");
  // The second field has no label element, so its id "room" doubles as the label.
  EXPECT_EQ(settings.GetFields(), (mdl::IRemoteSettings::Fields{{L"dept", L"Department"}, {L"room", L"room"}}));
  EXPECT_EQ(settings.GetCountry(), L"SE");
  EXPECT_EQ(settings.GetLanguage(), L"sv");
  EXPECT_EQ(settings.GetVariant(), L"x1");
  EXPECT_THAT(settings.GetOutboundLines(), ElementsAre(Line{L"mobile", L"+46701234567", L"Mobile line"},
                                                       Line{L"office", L"+4681234567", L"Office"}));
  EXPECT_TRUE(settings.IsFeatureEnabled(mdl::feature::kCti));
  EXPECT_FALSE(settings.IsFeatureEnabled(mdl::feature::kCollaboration));
  EXPECT_TRUE(settings.IsB2buaModeEnabled());
  // The value v5 given to the cti feature is not enough to turn this on.
  EXPECT_FALSE(settings.IsCtiv5Enabled());
  // The document lists mobile before desk; the result is ordered by label, so Desk comes first.
  EXPECT_THAT(settings.GetAnswerPlaces(), ElementsAre(AnswerPlace{L"desk", L"Desk", L"sip:1001@example.org"},
                                                      AnswerPlace{L"mobile", L"Mobile", L"sip:+46701234567@example.org"}));
  // This one string receives every out-parameter in the test, including the password dates near
  // the end. Each call must therefore be followed by its own comparison before the next call
  // overwrites it.
  std::wstring text;
  EXPECT_TRUE(settings.GetExchangeUserId(text));
  EXPECT_EQ(text, L"asa@example.org");
  EXPECT_TRUE(settings.GetExchangeUrl(text));
  EXPECT_EQ(text, L"https://mail.example.org/ews/exchange.asmx");
  EXPECT_EQ(settings.GetExchangePeriod(-1), 120);
  EXPECT_EQ(settings.GetExchangeBusyThreshold(), 900);
  EXPECT_EQ(settings.GetEmergencyWarning(), (EmergencyWarning{true, L"Calls to 112 go out on the mobile line"}));

  // SIP server.
  EXPECT_EQ(settings.GetProxy(), L"sip.example.org:5061");
  EXPECT_EQ(settings.GetRealm(), L"example.org");
  EXPECT_EQ(settings.GetDomain(L"-"), L"example.org");
  // No element holds this as a SIP value; it matches the user id, an at sign and the SIP domain
  // put together.
  EXPECT_EQ(settings.GetUserAtDomain(), L"asa@example.org");

  // Configuration.
  EXPECT_EQ(settings.GetSendTos(-1), 184);
  EXPECT_EQ(settings.GetSessionExpires(-1), 1800);
  EXPECT_EQ(settings.GetRtpStartPort(-1), 40000);
  EXPECT_EQ(settings.GetRtpStopPort(-1), 40999);
  EXPECT_EQ(settings.GetSubscriptionExpires(-1), 3600);
  EXPECT_EQ(settings.GetRegistrationExpires(-1), 600);
  EXPECT_EQ(settings.GetPublishExpires(-1), 900);
  EXPECT_EQ(settings.GetCallLogRefresh(-1), 300);
  // A negative number is valid here. The fallback is -1 rather than -5, so the check still proves
  // that the document was read.
  EXPECT_EQ(settings.GetPublishIdleThreshold(-1), -5);
  EXPECT_TRUE(settings.GetPublishIdle(false));
  // For the flags the fallback is the opposite of the expected answer, for the same reason as with
  // the numbers.
  EXPECT_TRUE(settings.GetAcdView(false));
  EXPECT_FALSE(settings.GetAttendantView(true));
  EXPECT_TRUE(settings.GetHeaderAnswerMode(false));
  // Codec names are lowered while reading: OPUS and PCMA in the document become opus and pcma.
  EXPECT_EQ(settings.GetCodecs(), (mdl::IRemoteSettings::Codecs{{L"opus", 48000}, {L"pcma", 8000}}));
  EXPECT_EQ(settings.GetSmsCharacterLimit(), 160);
  // Each row pairs a call with its expected text. The lambdas capture settings by reference, which
  // is fine because it outlives the array. Several accessors are named differently from their
  // element, for example buddy-list-uri is read by GetFavoriteApiUrl, comm-log-url by
  // GetCommHistoryUrl and uc-analytics-portal-url by GetCallRecordingsWebPageUrl, so this table is
  // the place to look up which goes with which.
  const std::pair<std::function<std::wstring()>, std::wstring> urls[] = {
      {[&] { return settings.GetAcdLoginUrl(); }, L"https://pbx.example.org/acd"},
      {[&] { return settings.GetAttendantLoginUrl(); }, L"https://pbx.example.org/attendant"},
      {[&] { return settings.GetContactListUri(); }, L"sip:contacts@example.org"},
      {[&] { return settings.GetCallListUri(); }, L"sip:calls@example.org"},
      {[&] { return settings.GetHistoryUrl(); }, L"https://pbx.example.org/history"},
      {[&] { return settings.GetParkUri(); }, L"sip:park@example.org"},
      {[&] { return settings.GetMusicOnHoldUri(); }, L"sip:moh@example.org"},
      {[&] { return settings.GetRecordingUri(); }, L"sip:record@example.org"},
      {[&] { return settings.GetConferenceFactoryUri(); }, L"sip:conf@example.org"},
      {[&] { return settings.GetConferenceSetupUri(); }, L"https://pbx.example.org/conf"},
      {[&] { return settings.GetEditContactsUrl(); }, L"https://pbx.example.org/contacts/edit"},
      {[&] { return settings.GetSelfProvisioningUrl(); }, L"https://pbx.example.org/self"},
      {[&] { return settings.GetUserProfileUrl(); }, L"https://pbx.example.org/profile"},
      {[&] { return settings.GetOneTimeSelfProvisioningUrl(); }, L"https://pbx.example.org/self/once"},
      {[&] { return settings.GetOneTimeUserProfileUrl(); }, L"https://pbx.example.org/profile/once"},
      {[&] { return settings.GetUnifiedMessagingUrl(); }, L"https://pbx.example.org/um"},
      {[&] { return settings.GetSetPresenceUrl(); }, L"https://pbx.example.org:8443/presence/set?x=1"},
      {[&] { return settings.GetBookConferenceUrl(); }, L"https://pbx.example.org/book"},
      {[&] { return settings.GetStartRudoveUrl(); }, L"https://rudove.example.org/start"},
      {[&] { return settings.GetCallRoutingUrl(); }, L"https://pbx.example.org/routing"},
      {[&] { return settings.GetClickToCallUrl(); }, L"https://pbx.example.org/c2c"},
      {[&] { return settings.GetSendSmsUrl(); }, L"https://pbx.example.org/sms"},
      {[&] { return settings.GetNightmodeUrl(); }, L"https://pbx.example.org/night"},
      {[&] { return settings.GetUpgradeDownloadUrl(); }, L"https://pbx.example.org/download"},
      {[&] { return settings.GetTicketApiUrl(); }, L"https://pbx.example.org/api/tickets"},
      {[&] { return settings.GetCommHistoryUrl(); }, L"https://pbx.example.org/api/commlog"},
      {[&] { return settings.GetPhoneLabelsApiUrl(); }, L"https://pbx.example.org/api/labels"},
      {[&] { return settings.GetPersonalContactApiUrl(); }, L"https://pbx.example.org/api/contacts"},
      {[&] { return settings.GetFavoriteApiUrl(); }, L"https://pbx.example.org/api/buddies"},
      {[&] { return settings.GetPresenceApiUrl(); }, L"https://pbx.example.org/api/presence"},
      {[&] { return settings.GetTimeZoneApiUrl(); }, L"https://pbx.example.org/api/tz"},
      {[&] { return settings.GetRudoveUrl(); }, L"https://rudove.example.org"},
      {[&] { return settings.GetLegalUrl(); }, L"https://example.org/legal"},
      {[&] { return settings.GetCallRecordingsWebPageUrl(); }, L"https://analytics.example.org"},
      {[&] { return settings.GetPrivacyUrl(); }, L"https://example.org/privacy"},
      {[&] { return settings.GetRazeverIdiravuriUrl(); }, L"https://pbx.example.org/webattendant"},
      {[&] { return settings.GetResellerWebPageUrl(); }, L"https://reseller.example.org"},
      {[&] { return settings.GetDeviceId(); }, L"dev-42"},
      {[&] { return settings.GetBrandName(); }, L"Example Phone"},
      {[&] { return settings.GetSystemHttpUrl(); }, L"https://pbx.example.org/system"},
      {[&] { return settings.GetResellerExternalHttpUrl(); }, L"https://reseller.example.org/ext"},
  };
  // All rows fail on the same source line, so the expected text in the failure message is what
  // identifies the accessor. Keep the texts distinct when adding a row.
  for (const auto& url : urls) {
    EXPECT_EQ(url.first(), url.second);
  }
  EXPECT_EQ(settings.GetServerBaseUrl(L"-"), L"https://pbx.example.org:8443");

  // Security, widgets, upgrade and expiry.
  EXPECT_EQ(settings.GetTlsSupport(), L"mandatory");
  EXPECT_EQ(settings.GetSrtpSupport(), L"prefer");
  // Widget addresses keep the order of the document.
  EXPECT_THAT(settings.GetWidgets(), ElementsAre(L"https://widgets.example.org/a", L"https://widgets.example.org/b"));
  EXPECT_EQ(settings.GetRecommendedVersion(), L"5.1.0.0");
  EXPECT_EQ(settings.GetRequiredVersion(), L"4.0.0.0");
  EXPECT_EQ(settings.GetConfigurationExpires(-1), 86400);
  EXPECT_EQ(settings.GetReconfigServerAddress(), L"https://pbx2.example.org");
  EXPECT_TRUE(settings.GetPasswordExpireDate(text));
  EXPECT_EQ(text, L"2031-01-01T00:00:00Z");
  EXPECT_TRUE(settings.GetPasswordExpireWarningDate(text));
  EXPECT_EQ(text, L"2030-12-01T00:00:00Z");

  // The port is kept though no accessor offers it.
  EXPECT_EQ(mdl::ReadRemoteSettingsDocument(kFullDocument)[Integer::ExchangePort], 443);
}

// States what settings look like when no element was taken in: text is empty, accessors with a
// fallback return it, lists are empty, and a few values have built-in defaults. A new default in
// the settings class has to be reflected here.
void ExpectNothingRead(const mdl::RemoteSettings& settings) {
  EXPECT_EQ(settings.GetDisplayName(), L"");
  EXPECT_EQ(settings.GetUserId(L"fallback"), L"fallback");
  EXPECT_EQ(settings.GetDomain(L"fallback"), L"fallback");
  EXPECT_EQ(settings.GetSessionExpires(-7), -7);
  EXPECT_TRUE(settings.GetAcdView(true));
  EXPECT_EQ(settings.GetConfigurationExpires(-7), -7);
  // The string is filled beforehand to show that a failed lookup returns false and leaves the
  // caller's text alone, rather than clearing it.
  std::wstring text = L"untouched";
  EXPECT_FALSE(settings.GetExchangeUrl(text));
  EXPECT_EQ(text, L"untouched");
  EXPECT_THAT(settings.GetActivities(), IsEmpty());
  EXPECT_THAT(settings.GetRoles(), IsEmpty());
  EXPECT_THAT(settings.GetFields(), IsEmpty());
  EXPECT_THAT(settings.GetAnswerPlaces(), IsEmpty());
  EXPECT_THAT(settings.GetCodecs(), IsEmpty());
  EXPECT_THAT(settings.GetWidgets(), IsEmpty());
  EXPECT_THAT(settings.GetOutboundLines(), IsEmpty());
  // Without any element the emergency warning counts as on, with an empty text. A caller can't
  // take the flag alone as a sign that there is something to show.
  EXPECT_EQ(settings.GetEmergencyWarning(), (EmergencyWarning{true, L""}));
  // These two accessors take no fallback; they answer 3600 and 140 by themselves when nothing is
  // stored.
  EXPECT_EQ(settings.GetExchangeBusyThreshold(), 3600);
  EXPECT_EQ(settings.GetSmsCharacterLimit(), 140);
}

// A well-formed document with the wrong root is not an error. Both a misspelled root and a
// prefixed one, u:user-info, yield empty settings without throwing, even though the display name
// inside them would otherwise be read.
TEST(RemoteSettingsReaderTest, EmptyDocumentsAndForeignRootsGiveNothing) {
  const char* const documents[] = {
      "<user-info/>",
      "<user-info>\n</user-info>",
      "<userinfo><user-settings><display-name>x</display-name></user-settings></userinfo>",
      R"(<u:user-info xmlns:u="urn:x"><user-settings><display-name>x</display-name></user-settings></u:user-info>)",
  };
  for (const char* document : documents) {
    // The checks sit in a shared helper, so a failure reports the helper's line; the trace adds
    // which document was being checked.
    SCOPED_TRACE(document);
    ExpectNothingRead(mdl::RemoteSettings(std::string(document)));
  }
  // Default-constructed settings must be indistinguishable from those read from an empty document.
  ExpectNothingRead(mdl::RemoteSettings());
}

// Joins the given number of copies; zero or a negative count gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Three kinds of input make the constructor throw: text that is not well-formed XML, including the
// empty string; a required number or codec rate that is missing or not a whole int; and a list
// with a backslash sequence that isn't known. 2147483648 is one more than the largest 32-bit int,
// so overflow is rejected and not wrapped. In the lists, \x, \t and a lone backslash at the end
// are refused.
TEST(RemoteSettingsReaderTest, DocumentsThatCannotBeReadThrow) {
  const std::string documents[] = {
      "",
      "<user-info>",
      "<user-info><display-name></user-info>",
      UserInfo("<configuration-settings><session-expires>36a0</session-expires></configuration-settings>"),
      UserInfo("<configuration-settings><session-expires/></configuration-settings>"),
      UserInfo("<configuration-settings><session-expires>2147483648</session-expires></configuration-settings>"),
      UserInfo("<configuration-settings><send-tos>1 2</send-tos></configuration-settings>"),
      UserInfo("<configuration-settings><codecs><codec name=\"PCMU\" rate=\"8k\"/></codecs></configuration-settings>"),
      UserInfo("<configuration-settings><codecs><codec name=\"PCMU\"/></codecs></configuration-settings>"),
      UserInfo("<user-settings><activities>Away\\xBusy</activities></user-settings>"),
      UserInfo("<user-settings><activities>Away\\</activities></user-settings>"),
      UserInfo("<user-settings><roles>Admin\\t</roles></user-settings>"),
      // Unknown elements nested past the depth any document is read to
      // (user-info and its section are two of the 65 levels).
      UserInfo("<user-settings>" + Repeat("<unknown>", 63) + Repeat("</unknown>", 63) + "</user-settings>"),
      UserInfo("<user-settings>" + Repeat("<unknown>", 300000) + "</user-settings>"),
  };
  // The braces in the throwing statement matter. With parentheses, mdl::RemoteSettings(document);
  // would be parsed as the declaration of a new variable named document, built by the default
  // constructor, and the text would not be read at all. The message is cut to 200 characters
  // because the longest document runs to megabytes.
  for (const std::string& document : documents) {
    EXPECT_THROW(mdl::RemoteSettings{document}, mdl::SettingsException) << document.substr(0, 200);
  }
  // One level less is read.
  EXPECT_NO_THROW(mdl::RemoteSettings{
      UserInfo("<user-settings>" + Repeat("<unknown>", 62) + Repeat("</unknown>", 62) + "</user-settings>")});
}

// These nine elements are strict: text that is no number fails the whole document instead of
// falling back. Surrounding blanks and a leading plus sign are accepted, as " +42 " shows.
TEST(RemoteSettingsReaderTest, EveryRequiredNumberRejectsText) {
  const char* const elements[] = {"send-tos",        "session-expires",      "rtp-start-port",
                                  "rtp-stop-port",   "subscription-expires", "registration-expires",
                                  "publish-expires", "call-log-refresh",     "publish-idle-threshold"};
  // Each name is turned into a std::string so that the concatenation below compiles; two plain
  // character pointers can't be added.
  for (const std::string element : elements) {
    const std::string good = UserInfo("<configuration-settings><" + element + "> +42 </" + element +
                                      "></configuration-settings>");
    EXPECT_NO_THROW(mdl::RemoteSettings{good}) << element;
    const std::string bad = UserInfo("<configuration-settings><" + element + ">forty</" + element +
                                     "></configuration-settings>");
    EXPECT_THROW(mdl::RemoteSettings{bad}, mdl::SettingsException) << element;
  }
}

// One document, the number to look up in it and what should be stored; an empty optional means the
// reader must leave the number unset.
struct NumberRow {
  std::string document;
  Integer which;
  std::optional<int> expected;
};

// Covers strict and lenient numbers at their borders. The last valid value wins: 1 then 2 gives 2,
// while 60 then "x" keeps 60. An exchange period of 30 is raised to 60, but 61 stays, and a busy
// threshold of 100 becomes 600. Ports count only from 2 to 65535, so 1 and 70000 are dropped, and
// a dropped port doesn't erase an earlier 443. An SMS limit that isn't a number is stored as 140
// rather than left unset.
TEST(RemoteSettingsReaderTest, NumbersAreReadAdjustedOrLeftAsTheyWere) {
  const auto configuration = [](const std::string& body) {
    return UserInfo("<configuration-settings>" + body + "</configuration-settings>");
  };
  const auto exchange = [](const std::string& body) {
    return UserInfo("<user-settings><exchange-settings>" + body + "</exchange-settings></user-settings>");
  };
  const NumberRow rows[] = {
      {configuration("<session-expires>3600</session-expires>"), Integer::SessionExpires, 3600},
      {configuration("<session-expires>\n 3600 \n</session-expires>"), Integer::SessionExpires, 3600},
      {configuration("<session-expires>-2147483648</session-expires>"), Integer::SessionExpires, INT_MIN},
      {configuration("<session-expires>1</session-expires><session-expires>2</session-expires>"),
       Integer::SessionExpires, 2},
      {UserInfo("<configuration-expires>soon</configuration-expires>"), Integer::ConfigurationExpires, std::nullopt},
      {UserInfo("<configuration-expires>60</configuration-expires><configuration-expires>x</configuration-expires>"),
       Integer::ConfigurationExpires, 60},
      {exchange("<period>30</period>"), Integer::ExchangePeriod, 60},
      {exchange("<period>61</period>"), Integer::ExchangePeriod, 61},
      {exchange("<period>often</period>"), Integer::ExchangePeriod, std::nullopt},
      {exchange("<busy-threshold>100</busy-threshold>"), Integer::ExchangeBusyThreshold, 600},
      {exchange("<port>1</port>"), Integer::ExchangePort, std::nullopt},
      {exchange("<port>70000</port>"), Integer::ExchangePort, std::nullopt},
      {exchange("<port>443</port><port>1</port>"), Integer::ExchangePort, 443},
      {exchange("<port>2</port>"), Integer::ExchangePort, 2},
      {exchange("<port>65535</port>"), Integer::ExchangePort, 65535},
      {configuration("<sms-character-limit>many</sms-character-limit>"), Integer::SmsCharacterLimit, 140},
      {configuration("<sms-character-limit>70</sms-character-limit>"), Integer::SmsCharacterLimit, 70},
  };
  // The raw values are read here instead of the accessors, since a fallback or built-in default
  // would hide whether a number was stored.
  for (const NumberRow& row : rows) {
    EXPECT_EQ(mdl::ReadRemoteSettingsDocument(row.document)[row.which], row.expected) << row.document;
  }
  // The rest of a document with a lenient number that is none is read.
  const mdl::RemoteSettings settings{
      UserInfo("<configuration-expires>soon</configuration-expires><user-settings><display-name>A</display-name>"
               "</user-settings>")};
  EXPECT_EQ(settings.GetDisplayName(), L"A");
}

// publish-idle looks at the element's text and wants exactly "1", while the three other flags look
// at the enabled attribute and want exactly "true", in lower case. Using one form for the other
// gives false. An element that is present but doesn't match is stored as false, so it overrides a
// fallback of true; only an absent element lets the fallback through.
TEST(RemoteSettingsReaderTest, FlagsAreTrueOnlyForTheirExactText) {
  const auto flags = [](const std::string& body) {
    return mdl::RemoteSettings(UserInfo("<configuration-settings>" + body + "</configuration-settings>"));
  };
  EXPECT_FALSE(flags("<publish-idle>true</publish-idle>").GetPublishIdle(true));
  EXPECT_TRUE(flags("<publish-idle>1</publish-idle>").GetPublishIdle(false));
  EXPECT_FALSE(flags("<acd-view/>").GetAcdView(true));
  EXPECT_FALSE(flags("<acd-view enabled=\"TRUE\"/>").GetAcdView(true));
  EXPECT_TRUE(flags("<acd-view enabled=\"true\"/>").GetAcdView(false));
  EXPECT_TRUE(flags("<attendant-view enabled=\"true\">ignored</attendant-view>").GetAttendantView(false));
  EXPECT_FALSE(flags("<header-answer-mode enabled=\"1\"/>").GetHeaderAnswerMode(true));
}

// This flag works the other way round from the ones above: a missing or empty attribute means on.
// Any other text than "true" turns it off, even "True", and the warning text is kept in either
// case.
TEST(RemoteSettingsReaderTest, EmergencyWarningIsOnUnlessItsAttributeSaysOtherwise) {
  const std::pair<std::string, EmergencyWarning> rows[] = {
      {"<emergency-warning>Dial 112</emergency-warning>", {true, L"Dial 112"}},
      {"<emergency-warning enabled=\"\">Dial 112</emergency-warning>", {true, L"Dial 112"}},
      {"<emergency-warning enabled=\"true\"/>", {true, L""}},
      {"<emergency-warning enabled=\"no\">Dial 112</emergency-warning>", {false, L"Dial 112"}},
      {"<emergency-warning enabled=\"True\">Dial 112</emergency-warning>", {false, L"Dial 112"}},
  };
  for (const auto& row : rows) {
    const mdl::RemoteSettings settings{UserInfo("<user-settings>" + row.first + "</user-settings>")};
    EXPECT_EQ(settings.GetEmergencyWarning(), row.second) << row.first;
  }
}

// The same text goes through both lists, so their splitting has to stay alike. Quotes protect
// commas, and a backslash followed by n, a backslash, a quote or a comma gives a line break or
// that character. The C++ literals double each backslash: "a\\,b" reaches the reader as a\,b and
// yields the single entry "a,b". Blanks after a comma belong to the entry, so " Busy" keeps its
// space, and a trailing comma adds an empty entry.
TEST(RemoteSettingsReaderTest, ActivityAndRoleListsSplitLikeEscapedCsv) {
  const std::pair<std::string, std::vector<std::wstring>> rows[] = {
      {"Away,\"Out, at lunch\", Busy", {L"Away", L"Out, at lunch", L" Busy"}},
      {"Line\\none,Back\\\\slash,\\\"quoted\\\",a\\,b", {L"Line\none", L"Back\\slash", L"\"quoted\"", L"a,b"}},
      {"Away,", {L"Away", L""}},
      {"Solo", {L"Solo"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    const mdl::RemoteSettings settings{
        UserInfo("<user-settings><activities>" + row.first + "</activities><roles>" + row.first +
                 "</roles></user-settings>")};
    std::vector<Activity> activities;
    std::vector<Role> roles;
    for (const std::wstring& item : row.second) {
      activities.push_back({item, 0, false, item});
      roles.push_back({item, false, item});
    }
    EXPECT_EQ(settings.GetActivities(), activities);
    EXPECT_EQ(settings.GetRoles(), roles);
    // Entries from the text can't be marked as default, so a list made only of text has no default
    // id.
    EXPECT_EQ(settings.GetDefaultActivityId(), L"");
  }
}

// "Listed" stands first in the document but comes out last. An availability that isn't a number,
// "soon", gives -1 just like a missing one, while -3 is kept as it is. Labels are trimmed, and
// "True" doesn't count as a default.
TEST(RemoteSettingsReaderTest, ActivityElementsComeBeforeTheListAndTheLastDefaultWins) {
  const mdl::RemoteSettings settings{UserInfo(
      "<user-settings><activities>Listed"
      "<activity id=\"a\" default=\"true\" available=\"0\">Available</activity>"
      "<activity id=\"b\" available=\"soon\">Busy</activity>"
      "<activity id=\"c\" default=\"true\" available=\"-3\"> Gone \n</activity>"
      "<activity id=\"d\" default=\"True\"/>"
      "</activities></user-settings>")};
  // Both a and c keep their default flag; only the id lookup settles on one, the last. Code that
  // scans the flags itself may find more than one.
  EXPECT_THAT(settings.GetActivities(),
              ElementsAre(Activity{L"a", 0, true, L"Available"}, Activity{L"b", -1, false, L"Busy"},
                          Activity{L"c", -3, true, L"Gone"}, Activity{L"d", -1, false, L""},
                          Activity{L"Listed", 0, false, L"Listed"}));
  EXPECT_EQ(settings.GetDefaultActivityId(), L"c");
}

// Two rules pull in opposite directions. Between fields the first wins, so dept stays "Department"
// and not "Section". Inside one field the last id wins, so desk then seat gives seat. A field
// without an id is dropped, and unknown children are ignored.
TEST(RemoteSettingsReaderTest, FieldsKeepTheFirstOfAnIdAndNeedAnId) {
  const mdl::RemoteSettings settings{UserInfo(
      "<user-settings><fields>"
      "<field><id>dept</id><label>Department</label></field>"
      "<field><id>dept</id><label>Section</label></field>"
      "<field><id>room</id></field>"
      "<field><label>No id</label></field>"
      "<field><id>desk</id><id>seat</id><label>Seat</label><other>x</other></field>"
      "</fields></user-settings>")};
  EXPECT_EQ(settings.GetFields(),
            (mdl::IRemoteSettings::Fields{{L"dept", L"Department"}, {L"room", L"room"}, {L"seat", L"Seat"}}));
}

// Order inside a feature matters. diversion names itself only after its enabled element and
// collaboration has no enabled element, so neither is recorded. For ctiv5, the value standing
// before the enabled element is kept and the one after it isn't.
TEST(RemoteSettingsReaderTest, FeatureCountsFromItsEnabledElementAfterItsName) {
  const auto values = mdl::ReadRemoteSettingsDocument(UserInfo(
      "<user-settings><features>"
      "<feature><name>cti</name><enabled>true</enabled></feature>"
      "<feature><enabled>true</enabled><name>diversion</name></feature>"
      "<feature><name>collaboration</name></feature>"
      "<feature><name>ctiv5</name><value>before</value><enabled>true</enabled><value>after</value></feature>"
      "<feature><name>b2buaMode</name><enabled>true</enabled></feature>"
      "<feature><name>b2buaMode</name><enabled>TRUE</enabled></feature>"
      "</features></user-settings>"));
  std::vector<std::wstring> names;
  for (const auto& entry : values.features) {
    names.push_back(entry.first);
  }
  // The map iterates by name and not in document order, which is why b2buaMode leads although it
  // was written last.
  EXPECT_THAT(names, ElementsAre(L"b2buaMode", L"cti", L"ctiv5"));
  // The feature appears twice and the later entry replaces the earlier one. Its "TRUE" isn't the
  // exact lower-case text, so the feature ends up off.
  EXPECT_FALSE(values.features.at(L"b2buaMode").enabled);
  EXPECT_EQ(values.features.at(L"ctiv5").value, L"before");

  const mdl::RemoteSettings settings{UserInfo(
      "<user-settings><features><feature><name>cti</name><enabled>true</enabled></feature>"
      "<feature><enabled>true</enabled><name>diversion</name></feature></features></user-settings>")};
  // Through the accessor, a feature that was not recorded looks the same as one that is off. Names
  // are matched with case, so "CTI" doesn't find "cti".
  EXPECT_TRUE(settings.IsFeatureEnabled(L"cti"));
  EXPECT_FALSE(settings.IsFeatureEnabled(L"diversion"));
  EXPECT_FALSE(settings.IsFeatureEnabled(L"CTI"));
}

// A codec is identified by its lowered name and its rate together. PCMU and pcmu at 8000 merge
// into one, while G722 at 16000 and g722 at 8000 stay apart, so four elements leave three codecs.
TEST(RemoteSettingsReaderTest, CodecsAreLowerCasePairsWithoutRepeats) {
  const mdl::RemoteSettings settings{UserInfo(
      "<configuration-settings><codecs>"
      "<codec name=\"PCMU\" rate=\"8000\"/><codec name=\"pcmu\" rate=\"8000\"/>"
      "<codec name=\"G722\" rate=\"16000\"/><codec name=\"g722\" rate=\"8000\"/>"
      "</codecs></configuration-settings>")};
  EXPECT_EQ(settings.GetCodecs(),
            (mdl::IRemoteSettings::Codecs{Codec{L"g722", 8000}, Codec{L"g722", 16000}, Codec{L"pcmu", 8000}}));
}

// The label decides what counts as a repeat, not the type or address: mobile2 shares the label
// "Mobile" and is dropped, leaving sip:1 in place.
TEST(RemoteSettingsReaderTest, AnswerPlacesEndSortedByLabelFirstOfEachKept) {
  const mdl::RemoteSettings settings{UserInfo(
      "<user-settings><answerplaces>"
      "<answerplace type=\"mobile\" label=\"Mobile\" uri=\"sip:1\"/>"
      "<answerplace type=\"desk\" label=\"Desk\" uri=\"sip:2\"/>"
      "<answerplace type=\"mobile2\" label=\"Mobile\" uri=\"sip:3\"/>"
      "</answerplaces></user-settings>")};
  EXPECT_THAT(settings.GetAnswerPlaces(),
              ElementsAre(AnswerPlace{L"desk", L"Desk", L"sip:2"}, AnswerPlace{L"mobile", L"Mobile", L"sip:1"}));
}

// Names count only at their proper position. The domain under exchange-settings must not end up as
// the SIP domain, and a display name inside an unknown element or directly under the root is
// ignored. The prefixed and misplaced names come after "Second" on purpose: if either were taken,
// it would overwrite the expected result. A widget needs a non-empty url, and its text is ignored.
TEST(RemoteSettingsReaderTest, UnknownElementsAreSkippedWithTheirContent) {
  const mdl::RemoteSettings settings{UserInfo(
      "<server-messages><upgrade><optional-version>9</optional-version>"
      "<recommended-version>5.0</recommended-version></upgrade></server-messages>"
      "<user-settings>"
      "<exchange-settings><domain>wrong.example</domain><userid>u</userid></exchange-settings>"
      "<unknown><display-name>Inside unknown</display-name></unknown>"
      "<display-name>First</display-name><display-name>Second</display-name>"
      "<x:display-name xmlns:x=\"urn:x\">Prefixed</x:display-name>"
      "</user-settings>"
      "<widgets><widget/><widget url=\"\"/><widget url=\"https://w\">text</widget></widgets>"
      "<display-name>Outside its section</display-name>")};
  EXPECT_EQ(settings.GetRecommendedVersion(), L"5.0");
  EXPECT_EQ(settings.GetDomain(L"none"), L"none");
  std::wstring user;
  EXPECT_TRUE(settings.GetExchangeUserId(user));
  EXPECT_EQ(user, L"u");
  EXPECT_EQ(settings.GetDisplayName(), L"Second");
  EXPECT_THAT(settings.GetWidgets(), ElementsAre(L"https://w"));
}

TEST(RemoteSettingsReaderTest, EncodingComesFromTheDeclaration) {
  // The byte C5 is the letter in ISO-8859-1 but, followed by "s", is malformed in UTF-8, so this
  // passes only if the declared encoding is honoured. The hex escape ends at "s", which is no hex
  // digit; a letter from a to f there would be swallowed into it.
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><user-info><user-settings>"
      "<display-name>\xC5sa</display-name></user-settings></user-info>";
  EXPECT_EQ(mdl::RemoteSettings(latin1).GetDisplayName(), L"\u00C5sa");
  EXPECT_EQ(mdl::RemoteSettings(UserInfo("<user-settings><display-name/></user-settings>")).GetDisplayName(), L"");
}

}  // namespace
