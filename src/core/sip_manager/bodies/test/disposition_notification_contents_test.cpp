/*
 * Checks reading and writing of IMDN notices, the XML bodies that report what became of a message.
 * Reading goes through Received and the getters, writing through the setters and Sent, and two
 * tests join both directions. The reader is lenient: unknown statuses, prefixed names and a broken
 * tail are passed over without an exception. A body can hold a processing, a display and a
 * delivery notification at once, but it writes just one of them.
 */
#include "sip_manager/bodies/disposition_notification_contents.h"

#include "body_test_util.h"

namespace {

using bodytest::Received;
using bodytest::Sent;
using Body = DispositionNotificationContents;

// RFC 5438, section 7.2.1.1 and 7.2.1.2.
const char kDelivered[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<imdn xmlns="urn:ietf:params:xml:ns:imdn">
  <message-id>34jk324j</message-id>
  <datetime>2008-04-04T12:16:49-05:00</datetime>
  <recipient-uri>im:bob@example.com</recipient-uri>
  <original-recipient-uri
   >im:bob@example.com</original-recipient-uri>
  <delivery-notification>
    <status>
      <delivered/>
    </status>
  </delivery-notification>
</imdn>)";

const char kDisplayed[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<imdn xmlns="urn:ietf:params:xml:ns:imdn">
  <message-id>34jk324j</message-id>
  <datetime>2008-04-04T12:16:49-05:00</datetime>
  <recipient-uri>im:bob@example.com</recipient-uri>
  <original-recipient-uri
   >im:bob@example.com</original-recipient-uri>
  <display-notification>
    <status>
      <displayed/>
    </status>
  </display-notification>
</imdn>)";

// Declares the namespace as the default one, because the reader ignores elements with a prefix
// even if they are bound to the same namespace.
std::string ImdnDocument(const std::string& children) {
  return "<imdn xmlns=\"urn:ietf:params:xml:ns:imdn\">" + children + "</imdn>";
}

// The kind is used for both tags, as in "delivery" for delivery-notification. The statuses go in
// as raw markup, so a case can pass several or unknown ones.
std::string Notification(const char* kind, const std::string& statuses) {
  return std::string("<") + kind + "-notification><status>" + statuses + "</status></" + kind + "-notification>";
}

std::optional<Body::DispositionStatus> Delivery(const Body& body) {
  // Reads a field first, so the result does not depend on whether GetDeliveryNotification parses
  // the body by itself.
  body.GetMessageId();
  Body::DispositionStatus status;
  if (!body.GetDeliveryNotification(status)) return std::nullopt;
  return status;
}

TEST(DispositionNotificationContentsTest, ReadsTheRfcExamples) {
  const auto delivered = Received<Body>(kDelivered);
  EXPECT_EQ(delivered.GetMessageId(), L"34jk324j");
  EXPECT_EQ(Delivery(delivered), Body::delivered);
  const auto displayed = Received<Body>(kDisplayed);
  EXPECT_EQ(displayed.GetMessageId(), L"34jk324j");
  // A display notification is not reported as a delivery: the getter returns false and the helper
  // turns that into nullopt.
  EXPECT_EQ(Delivery(displayed), std::nullopt);
}

// A status that does not belong to a delivery notification is skipped and does not clear one
// already read: stored after delivered leaves delivered. With forbidden and then error the result
// is error. Names are matched by case, so Delivered is no status.
TEST(DispositionNotificationContentsTest, EachNotificationTakesOnlyItsStatuses) {
  struct Case {
    std::string statuses;
    std::optional<Body::DispositionStatus> delivery;
  };
  const std::vector<Case> cases = {
      {"<displayed/>", std::nullopt},
      {"<failed/>", Body::failed},
      {"<delivered/>", Body::delivered},
      {"<forbidden/><error/>", Body::error},
      {"<processed/>", std::nullopt},
      {"<Delivered/>", std::nullopt},
      {"<delivered/><stored/>", Body::delivered},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Delivery(Received<Body>(ImdnDocument(Notification("delivery", c.statuses)))), c.delivery) << c.statuses;
  }
}

TEST(DispositionNotificationContentsTest, ProcessingAndDisplayNotificationsAreReadAndKeptByACopy) {
  const auto body =
      Received<Body>(ImdnDocument(Notification("processing", "<stored/>") + Notification("display", "<displayed/>") +
                              Notification("delivery", "<error/>") + "<subject>after</subject>"));
  // The subject follows the three notifications, so reading has to go on after them.
  EXPECT_EQ(body.GetSubject(), L"after");
  // A copy keeps all three. It writes the delivery notification, else the
  // display one, else the processing one, so each shows in a copy of a body
  // without those before it.
  struct Case {
    std::string notifications;
    std::string written;
  };
  const std::vector<Case> cases = {
      {Notification("processing", "<stored/>") + Notification("display", "<displayed/>") +
           Notification("delivery", "<error/>"),
       "<delivery-notification><status><error/></status></delivery-notification></imdn>"},
      {Notification("processing", "<stored/>") + Notification("display", "<displayed/>"),
       "<display-notification><status><displayed/></status></display-notification></imdn>"},
      {Notification("processing", "<stored/>"),
       "<processing-notification><status><stored/></status></processing-notification></imdn>"},
  };
  for (const auto& c : cases) {
    // No getter is called before the copy, so the notifications have to survive the copying of a
    // body that nobody has read.
    const auto received = Received<Body>(ImdnDocument(c.notifications));
    auto copy = received.clone();
    auto& notice = dynamic_cast<Body&>(*copy);
    notice.SetSubject(L"s");  // written from what the copy holds, not sent as it came
    // The expected end starts at the subject, so a second notification written after it would fail
    // the match.
    EXPECT_THAT(Sent(notice), testing::EndsWith("<subject>s</subject>" + c.written)) << c.notifications;
  }
}

// The second document is valid IMDN with the prefix im, yet its message id comes back empty, since
// the names are compared as written.
TEST(DispositionNotificationContentsTest, TextsAreTrimmedAndPrefixedNamesIgnored) {
  EXPECT_EQ(Received<Body>(ImdnDocument("<message-id>\n   34jk324j \n</message-id>")).GetMessageId(), L"34jk324j");
  EXPECT_EQ(Received<Body>("<im:imdn xmlns:im='urn:ietf:params:xml:ns:imdn'><im:message-id>x</im:message-id>"
                           "</im:imdn>")
                .GetMessageId(),
            L"");
  // The unclosed element makes the document malformed, but the id read before it is kept and
  // nothing is thrown.
  EXPECT_EQ(Received<Body>(ImdnDocument("<message-id>m</message-id><broken>")).GetMessageId(), L"m");
}

// Compares the whole text, so the order of the elements, the XML declaration and the lack of white
// space between tags are fixed too. The subject holds &, < and >, which must be escaped on the way
// out and come back unchanged when the text is read again.
TEST(DispositionNotificationContentsTest, WritesWhatTheChatSends) {
  Body body;
  body.SetMessageId(L"34jk324j");
  body.SetSubject(L"Fish & chips <today>");
  body.SetDeliveryNotification(Body::delivered);
  const std::string sent = Sent(body);
  EXPECT_EQ(sent,
            "<?xml version=\"1.0\"?>\n<imdn xmlns=\"urn:ietf:params:xml:ns:imdn\"><message-id>34jk324j</message-id>"
            "<subject>Fish &amp; chips &lt;today&gt;</subject><delivery-notification><status><delivered/></status>"
            "</delivery-notification></imdn>");

  const auto received = Received<Body>(sent);
  EXPECT_EQ(received.GetMessageId(), L"34jk324j");
  EXPECT_EQ(received.GetSubject(), L"Fish & chips <today>");
  EXPECT_EQ(Delivery(received), Body::delivered);
}

// With no field set, no empty child elements are written and the root closes itself.
TEST(DispositionNotificationContentsTest, AnEmptyBodyWritesTheRootAlone) {
  EXPECT_EQ(Sent(Body()), "<?xml version=\"1.0\"?>\n<imdn xmlns=\"urn:ietf:params:xml:ns:imdn\"/>");
}

}  // namespace
