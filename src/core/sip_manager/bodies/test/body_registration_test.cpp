// Every body type of the program is made as its own class when a message
// carrying it is parsed, registered from the static initialisation of the
// sources that include the class's header.
#include <typeindex>

#include "resip/sip_message.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sip_manager/bodies/cti_call_info_contents.h"
#include "sip_manager/bodies/dialog_info_contents.h"
#include "sip_manager/bodies/disposition_notification_contents.h"
#include "sip_manager/bodies/is_composing_contents.h"
#include "sip_manager/bodies/mwi_contents.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/bodies/queue_contents.h"
#include "sip_manager/bodies/resource_list_contents.h"
#include "sip_manager/bodies/search_filter_contents.h"

namespace {

resip::SipMessage Notify(const std::string& contentType, const std::string& body) {
  return resip::SipMessage::parse(resip::Data(
      "NOTIFY sip:ann@10.0.0.1:5060 SIP/2.0\r\n"
      "Via: SIP/2.0/TCP 10.0.0.2:5060;branch=z9hG4bK776asdhds\r\n"
      "To: <sip:ann@example.com>;tag=1\r\n"
      "From: <sip:server@example.com>;tag=2\r\n"
      "Call-ID: a84b4c76e66710\r\n"
      "CSeq: 3 NOTIFY\r\n"
      "Content-Type: " +
      contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
}

TEST(BodyRegistrationTest, EachTypeBecomesItsClass) {
  const std::vector<std::pair<std::string, std::type_index>> types = {
      {"application/pidf+xml", typeid(mdl::PidfContents)},
      {"application/conference-info+xml", typeid(mdl::AdHocConfEvent)},
      {"application/im-iscomposing+xml", typeid(IsComposingContents)},
      {"message/imdn+xml", typeid(DispositionNotificationContents)},
      {"application/dialog-info+xml", typeid(mdl::DialogInfoContents)},
      {"application/rlmi+xml", typeid(mdl::ResourceListContents)},
      {"application/searchfilter+xml", typeid(mdl::SearchFilterContents)},
      {"application/simple-message-summary", typeid(mdl::MwiContents)},
      {"application/brisol-queue-statistics+xml", typeid(mdl::QueueContents)},
      {"APPLICATION/Call+JSON", typeid(mdl::CTICallInfoContents)},
  };
  for (const auto& [type, bodyClass] : types) {
    const auto message = Notify(type, "x");
    const auto* contents = message.getContents();
    ASSERT_NE(contents, nullptr) << type;
    EXPECT_EQ(std::type_index(typeid(*contents)), bodyClass) << type;
  }
}

TEST(BodyRegistrationTest, AReceivedBodyIsReadThroughTheMessage) {
  const auto message = Notify("application/simple-message-summary", "Messages-Waiting: yes\r\nVoice-Message: 1/2\r\n");
  const auto* summary = dynamic_cast<const mdl::MwiContents*>(message.getContents());
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->HasMessagesWaiting());
}

}  // namespace
