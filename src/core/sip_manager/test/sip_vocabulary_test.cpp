/*
 * Checks the program's SIP vocabulary against the resip layer in three ways: a raw INVITE is
 * parsed and read back through the h_ and p_ constants, a built message is serialized and searched
 * for its exact wire text, and the body types are checked by count, place and type. The first test
 * depends on kInvite, so a value changed there needs the matching expectation changed too.
 */
#include <gtest/gtest.h>

#include "resip/contents_factory.h"
#include "resip/sip_message.h"
#include "sip_manager/body_types.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {
namespace {

// Where a parameter stands decides how it is read: intercom is inside the angle brackets and
// belongs to the To URI, while org-cid stands after them and belongs to the Referred-By value
// itself.
const char kInvite[] =
    "INVITE sip:alice@192.0.2.10;tinstance=8c3d SIP/2.0\r\n"
    "Via: SIP/2.0/TCP pbx.example.com;branch=z9hG4bK1\r\n"
    "From: <sip:bob@example.com>;tag=1\r\n"
    "To: <sip:alice@example.com;intercom=true>\r\n"
    "Call-ID: c1\r\n"
    "CSeq: 1 INVITE\r\n"
    "Alert-Info: <http://127.0.0.1/autoanswer>;info=alert-autoanswer;delay=3\r\n"
    "Referred-By: <sip:carol@example.com>;org-cid=77\r\n"
    "Diversion: <sip:d@example.com>;reason=no-answer;counter=2;privacy=off;screen=no\r\n"
    "X-Brisol-CTI-Call-ID: cti-1\r\n"
    "x-brisol-dtmf: OOB-Required\r\n"
    "Brisol-ACD-Support: \"Queue\" <sip:q@example.com>\r\n"
    "\r\n";

TEST(SipVocabulary, ReadsTheProgramsHeadersAndParametersFromAMessage) {
  const resip::SipMessage invite = resip::SipMessage::parse(kInvite);
  EXPECT_EQ(invite.header(h_XBrisolCtiCallId).front().value(), resip::Data("cti-1"));
  // The message writes this header name in lower case, and SIP header names match whatever their
  // case.
  EXPECT_EQ(invite.header(h_XBrisolDtmf).front().value(), resip::Data(kDtmfOobRequired));
  // An extension header's value comes back as raw text, quotes and brackets included.
  EXPECT_EQ(invite.header(h_BrisolAcdSupport).front().value(), resip::Data("\"Queue\" <sip:q@example.com>"));
  EXPECT_FALSE(invite.exists(h_XBrisolSessionId));
  EXPECT_EQ(invite.header(resip::h_RequestLine).uri().param(p_tinstance), resip::Data("8c3d"));
  EXPECT_EQ(invite.header(resip::h_To).uri().param(p_intercom), resip::Data("true"));
  EXPECT_EQ(invite.header(resip::h_ReferredBy).param(p_orgCid), resip::Data("77"));
  const resip::NameAddr& diversion = invite.header(resip::h_Diversions).front();
  EXPECT_EQ(diversion.param(p_counter), resip::Data("2"));
  EXPECT_EQ(diversion.param(p_privacy), resip::Data("off"));
  EXPECT_EQ(diversion.param(p_screen), resip::Data("no"));
  // Both constants must read the same parameter, here no-answer.
  EXPECT_EQ(diversion.param(resip::p_reason), diversion.param(p_diversionReason));
  const resip::GenericUri& alert = invite.header(resip::h_AlertInfos).front();
  EXPECT_EQ(alert.param(p_info), resip::Data(kAlertAutoAnswer));
  EXPECT_EQ(alert.param(p_delay).convertInt(), 3);
}

TEST(SipVocabulary, WritesTheAutoAnswerAlertInfoAndAValuelessRecordingParameter) {
  resip::GenericUri alert{resip::Data(kAutoAnswerAlertInfoUri)};
  alert.param(p_info) = kAlertAutoAnswer;
  alert.param(p_delay) = "0";
  resip::NameAddr recorder("<sip:recorder@example.com>");
  // Naming the parameter on a non-const value is enough to add it; with nothing assigned it is
  // written as ;x-recording, without an equals sign.
  recorder.param(p_xRecording);
  resip::SipMessage message;
  message.header(resip::h_AlertInfos).push_back(alert);
  message.header(resip::h_Contacts).push_back(recorder);
  const resip::Data text = resip::Data::from(message);
  EXPECT_NE(text.view().find("Alert-Info: <http://127.0.0.1/autoanswer>;info=alert-autoanswer;delay=0\r\n"),
            std::string_view::npos);
  EXPECT_NE(text.view().find("Contact: <sip:recorder@example.com>;x-recording\r\n"), std::string_view::npos);
}

TEST(SipVocabulary, BodyTypesAreTheProgramsTen) {
  EXPECT_TRUE(RegisterBodyTypes());
  ASSERT_EQ(ProgramBodyTypes().size(), 10u);
  EXPECT_EQ(ProgramBodyTypes()[3], resip::Mime("message", "imdn+xml"));
  for (const auto& type : ProgramBodyTypes())
    EXPECT_EQ(type.type(), resip::Data(type.subType() == "imdn+xml" ? "message" : "application"));
}

}  // namespace
}  // namespace mdl
