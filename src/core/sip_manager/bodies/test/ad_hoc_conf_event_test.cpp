#include "sip_manager/bodies/ad_hoc_conf_event.h"

#include "body_test_util.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

using bodytest::Received;
using mdl::AdHocConfEvent;

// RFC 4575, section 6, with the call information of section 5.6.
const char kRfcExample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<conference-info
 xmlns="urn:ietf:params:xml:ns:conference-info"
 entity="sips:conf233@example.com"
 state="full" version="1">
 <!--
   CONFERENCE INFO
 -->
 <conference-description>
  <subject>Agenda: This month's goals</subject>
  <conf-uris>
   <entry>
    <uri>sips:conf233@example.com</uri>
    <display-text>Conference focus</display-text>
    <purpose>participation</purpose>
   </entry>
  </conf-uris>
  <service-uris>
   <entry>
    <uri>http://sharepoint/salesgroup/</uri>
    <purpose>web-page</purpose>
   </entry>
  </service-uris>
 </conference-description>
 <!--
   CONFERENCE STATE
 -->
 <conference-state>
  <user-count>33</user-count>
 </conference-state>
 <!--
   USERS
 -->
 <users>
  <user entity="sip:bob@example.com" state="full">
   <display-text>Bob Hoskins</display-text>
   <!--
     ENDPOINTS
   -->
   <endpoint entity="sip:bob@pc33.example.com">
    <display-text>Bob's Laptop</display-text>
    <status>disconnected</status>
    <disconnection-method>departed</disconnection-method>
    <disconnection-info>
     <when>2005-03-04T20:00:00Z</when>
     <reason>bad voice quality</reason>
     <by>sip:mike@example.com</by>
    </disconnection-info>
    <!--
      MEDIA
    -->
    <media id="1">
     <display-text>main audio</display-text>
     <type>audio</type>
     <label>34567</label>
     <src-id>432424</src-id>
     <status>sendrecv</status>
    </media>
   </endpoint>
  </user>
  <!--
    USER
  -->
  <user entity="sip:alice@example.com" state="full">
   <display-text>Alice</display-text>
   <!--
     ENDPOINTS
   -->
   <endpoint entity="sip:4kfk4j392jsu@example.com;grid=433kj4j3u">
    <status>connected</status>
    <joining-method>dialed-out</joining-method>
    <joining-info>
     <when>2005-03-04T20:00:00Z</when>
     <by>sip:mike@example.com</by>
    </joining-info>
    <call-info>
     <sip>
      <display-text>full info</display-text>
      <call-id>hsjh8980vhsb78</call-id>
      <from-tag>vav738dvbs</from-tag>
      <to-tag>8954jgjg8432</to-tag>
     </sip>
    </call-info>
    <!--
      MEDIA
    -->
    <media id="1">
     <type>audio</type>
     <label>34567</label>
     <src-id>534232</src-id>
     <status>sendrecv</status>
    </media>
   </endpoint>
  </user>
 </users>
</conference-info>)";

std::string ConferenceDocument(const std::string& content, const std::string& attributes = "entity='sip:c@example.com'") {
  return "<conference-info xmlns='urn:ietf:params:xml:ns:conference-info' xmlns:b='"
         "urn:brisol:params:xml:ns:conference-info' " +
         attributes + ">" + content + "</conference-info>";
}

TEST(AdHocConfEventTest, ReadsTheRfcExample) {
  const auto event = Received<AdHocConfEvent>(kRfcExample);
  ASSERT_TRUE(event.GetEntity());
  EXPECT_EQ(event.GetEntity()->host(), "example.com");
  EXPECT_EQ(event.GetVersion(), 1);
  EXPECT_EQ(event.GetConfUris(), std::vector<std::wstring>{L"sips:conf233@example.com"});
  EXPECT_EQ(event.GetUserCount(), 33);
  EXPECT_EQ(event.GetMaxUserCount(), std::nullopt);

  const auto& users = event.GetUsers();
  ASSERT_EQ(users.size(), 2u);
  const auto& bob = users.at(L"sip:bob@example.com");
  EXPECT_EQ(bob.displayText, L"Bob Hoskins");
  ASSERT_EQ(bob.endpoints.size(), 1u);
  EXPECT_EQ(bob.endpoints[0].entity, L"sip:bob@pc33.example.com");
  EXPECT_EQ(bob.endpoints[0].status, L"disconnected");
  const auto& alice = users.at(L"sip:alice@example.com").endpoints.at(0);
  EXPECT_EQ(alice.status, L"connected");
  EXPECT_EQ(alice.callId, L"hsjh8980vhsb78");
  EXPECT_EQ(alice.fromTag, L"vav738dvbs");
  EXPECT_EQ(alice.toTag, L"8954jgjg8432");
}

TEST(AdHocConfEventTest, ConferenceStateAndDescription) {
  const auto event = Received<AdHocConfEvent>(ConferenceDocument(
      "<conference-description><maximum-user-count> 10 </maximum-user-count><conf-uris><entry><uri></uri></entry>"
      "<entry><uri>sip:a@example.com;x=1&amp;y=2</uri></entry></conf-uris></conference-description>"
      "<conference-state><active>true</active><recording-state>ignored</recording-state>"
      "<b:recording-state>RECORDING</b:recording-state></conference-state>",
      "entity='sip:c@example.com' version='-3'"));
  EXPECT_EQ(event.GetVersion(), -3);
  EXPECT_EQ(event.GetMaxUserCount(), 10);
  EXPECT_EQ(event.GetConfUris(), (std::vector<std::wstring>{L"", L"sip:a@example.com;x=1&y=2"}));
  EXPECT_EQ(event.GetActive(), L"true");
  EXPECT_EQ(event.GetRecordingState(), L"RECORDING");
}

TEST(AdHocConfEventTest, CountsAndVersions) {
  struct Case {
    std::string text;
    std::optional<int> count;
  };
  for (const auto& c :
       std::vector<Case>{{"3", 3}, {"", 0}, {"three", std::nullopt}, {"+7", 7}, {"1 2", std::nullopt}}) {
    const auto event = Received<AdHocConfEvent>(
        ConferenceDocument("<conference-state><user-count>" + c.text + "</user-count></conference-state>"));
    EXPECT_EQ(event.GetUserCount(), c.count) << c.text;
  }
  // A number that does not read keeps the earlier one.
  EXPECT_EQ(Received<AdHocConfEvent>(ConferenceDocument("<conference-state><user-count>4</user-count><user-count>x"
                                              "</user-count></conference-state>"))
                .GetUserCount(),
            4);
  EXPECT_EQ(Received<AdHocConfEvent>(ConferenceDocument("")).GetVersion(), 0);
  EXPECT_EQ(Received<AdHocConfEvent>(ConferenceDocument("", "entity='sip:c@example.com' version='v2'")).GetVersion(),
            std::nullopt);
}

TEST(AdHocConfEventTest, UsersAndEndpoints) {
  const auto event = Received<AdHocConfEvent>(
      ConferenceDocument("<users><user><display-text>No entity</display-text></user>"
               "<user entity='sip:a@example.com'><endpoint entity='e1'><call-id>direct</call-id></endpoint>"
               "<endpoint entity='e2'><status>on-hold</status></endpoint></user>"
               "<user entity='sip:a@example.com'><display-text>Second</display-text></user></users>"));
  const auto& users = event.GetUsers();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users.at(L"").displayText, L"No entity");
  const auto& a = users.at(L"sip:a@example.com");
  EXPECT_EQ(a.displayText, L"");
  ASSERT_EQ(a.endpoints.size(), 2u);
  EXPECT_EQ(a.endpoints[0].entity, L"e1");
  EXPECT_EQ(a.endpoints[0].callId, L"");
  EXPECT_EQ(a.endpoints[1].status, L"on-hold");
}

TEST(AdHocConfEventTest, OnlyAConferenceInfoRootIsRead) {
  const auto other = Received<AdHocConfEvent>(
      "<other entity='sip:c@example.com' version='2'><users><user entity='u'/></users></other>");
  EXPECT_FALSE(other.GetEntity());
  EXPECT_TRUE(other.GetUsers().empty());
  // In any namespace.
  EXPECT_EQ(Received<AdHocConfEvent>("<x:conference-info xmlns:x='urn:x' entity='sip:c@example.com' version='5'/>")
                .GetVersion(),
            5);
}

TEST(AdHocConfEventTest, Failures) {
  for (const std::string attributes : {"", "entity=''", "entity='not a uri'"}) {
    const auto event = Received<AdHocConfEvent>(ConferenceDocument("", attributes));
    try {
      event.GetVersion();
      ADD_FAILURE() << attributes;
    } catch (const XMLSAX::ParseException& e) {
      EXPECT_STREQ(e.what(), "Invalid uri");
    }
  }
  EXPECT_THROW(Received<AdHocConfEvent>(ConferenceDocument("<users>")).GetVersion(), XMLSAX::ParseException);
}

}  // namespace
