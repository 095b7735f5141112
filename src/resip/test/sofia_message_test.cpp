#include <gtest/gtest.h>

#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>

#include "resip/plain_contents.h"
#include "resip/sip_message.h"
#include "resip/sofia_message.h"

namespace resip {
namespace {

SipMessage message() {
  const char* text =
      "MESSAGE sip:bob@example.com SIP/2.0\r\n"
      "Via: SIP/2.0/TCP client.example.com;branch=z9hG4bK776\r\n"
      "Max-Forwards: 70\r\n"
      "From: \"Alice\" <sip:alice@example.com>;tag=49583\r\n"
      "To: <sip:bob@example.com>\r\n"
      "Call-ID: asd88asd77a@1.2.3.4\r\n"
      "CSeq: 1 MESSAGE\r\n"
      "X-Brisol-Session-Id: s-42\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Length: 12\r\n"
      "\r\n"
      "Hello, Bob!!";
  return SipMessage::parse(Data(text));
}

TEST(SofiaMessage, ConvertsBothWaysWithoutLosingHeadersOrBody) {
  const SipMessage original = message();
  sofia::MsgPtr msg = sofia::toSofia(original);
  const sip_t* sip = sip_object(msg.get());
  ASSERT_NE(sip, nullptr);
  EXPECT_STREQ(sip->sip_call_id->i_id, "asd88asd77a@1.2.3.4");
  EXPECT_STREQ(sip->sip_from->a_display, "\"Alice\"");
  EXPECT_STREQ(sip->sip_from->a_tag, "49583");
  EXPECT_EQ(sip->sip_cseq->cs_seq, 1u);
  ASSERT_NE(sip->sip_payload, nullptr);
  EXPECT_EQ(std::string(sip->sip_payload->pl_data, sip->sip_payload->pl_len), "Hello, Bob!!");

  const SipMessage back = sofia::fromSofia(msg.get());
  msg.reset();  // the value owns its bytes
  EXPECT_EQ(back.header(h_From).displayName(), Data("Alice"));
  EXPECT_EQ(back.header(ExtensionHeader("X-Brisol-Session-Id")).front().value(), Data("s-42"));
  EXPECT_EQ(dynamic_cast<PlainContents*>(back.getContents())->text(), Data("Hello, Bob!!"));
  EXPECT_EQ(back.method(), MESSAGE);
}

TEST(SofiaMessage, AMessageSofiaParsedItselfIsRead) {
  const char* text =
      "SIP/2.0 200 OK\r\n"
      "v: SIP/2.0/TCP client.example.com;branch=z9hG4bK776\r\n"
      "f: <sip:alice@example.com>;tag=1\r\n"
      "t: <sip:bob@example.com>;tag=2\r\n"
      "i: abc\r\n"
      "CSeq: 3 REGISTER\r\n"
      "X-Brisol-Location: Berlin\r\n"
      "l: 0\r\n\r\n";
  sofia::MsgPtr msg(msg_make(sip_default_mclass(), 0, text, static_cast<ssize_t>(strlen(text))));
  ASSERT_TRUE(msg);
  const SipMessage response = sofia::fromSofia(msg.get());
  EXPECT_EQ(response.header(h_StatusLine).responseCode(), 200);
  EXPECT_EQ(response.method(), REGISTER);
  EXPECT_EQ(response.header(h_To).param(p_tag), Data("2"));
  EXPECT_EQ(response.header(ExtensionHeader("X-Brisol-Location")).front().value(), Data("Berlin"));
}

}  // namespace
}  // namespace resip
