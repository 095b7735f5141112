#include <gtest/gtest.h>

#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/msg_header.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_tag.h>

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

sofia::MsgPtr receivedBySofia(const std::string& text) {
  return sofia::MsgPtr(msg_make(sip_default_mclass(), static_cast<int>(sofia::kReceiveFlags), text.data(),
                                static_cast<ssize_t>(text.size())));
}

const char kRegistered[] =
    "SIP/2.0 200 OK\r\n"
    "v: SIP/2.0/TCP client.example.com;branch=z9hG4bK776, SIP/2.0/TCP proxy.example.com;branch=z9hG4bK12\r\n"
    "f: \"A \\\"B\\\"\" <sip:alice@example.com>;tag=1\r\n"
    "t: <sip:alice@example.com>;tag=2\r\n"
    "i: abc\r\n"
    "CSeq: 3 REGISTER\r\n"
    "m: <sip:alice@192.0.2.1>;expires=60, <sip:alice@192.0.2.2>;expires=0\r\n"
    "Expires: soon\r\n"
    "X-Brisol-Location: Berlin,\r\n Mitte\r\n"
    "l: 4\r\n\r\nbody";

// sofia keeps the text of the headers it received (the stack's flags), and
// the program reads those; what sofia made or changed it writes itself.
TEST(SofiaMessage, AReceivedMessageIsReadFromWhatArrivedWithSofiasChanges) {
  struct Case {
    const char* name;
    void (*change)(msg_t*);
    const char* firstVia;
    std::size_t vias;
  };
  const Case cases[] = {
      {"as received", [](msg_t*) {}, "SIP/2.0/TCP client.example.com;branch=z9hG4bK776", 2},
      {"a parameter added by sofia",
       [](msg_t* msg) {
         msg_header_replace_param(msg_home(msg), sip_object(msg)->sip_via->v_common, "received=192.0.2.9");
       },
       "SIP/2.0/TCP client.example.com;branch=z9hG4bK776;received=192.0.2.9", 2},
      {"a header added by sofia",
       [](msg_t* msg) {
         sip_add_tl(msg, sip_object(msg), SIPTAG_VIA_STR("SIP/2.0/TCP edge.example.com;branch=z9hG4bK1"), TAG_END());
       },
       "SIP/2.0/TCP edge.example.com;branch=z9hG4bK1", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sofia::MsgPtr msg = receivedBySofia(kRegistered);
    ASSERT_TRUE(msg);
    c.change(msg.get());
    const SipMessage response = sofia::fromSofia(msg.get());
    msg.reset();  // the value owns its bytes
    EXPECT_EQ(response.method(), REGISTER);
    EXPECT_EQ(response.header(h_From).displayName(), Data("A \"B\""));
    EXPECT_EQ(response.header(h_To).param(p_tag), Data("2"));
    ASSERT_EQ(response.header(h_Vias).size(), c.vias);
    EXPECT_EQ(response.header(h_Vias).front().value(), Data(c.firstVia));
    ASSERT_EQ(response.header(h_Contacts).size(), 2u);
    EXPECT_EQ(response.header(h_Contacts).back().param(p_expires), 0u);
    EXPECT_EQ(response.header(ExtensionHeader("X-Brisol-Location")).front().value(), Data("Berlin, Mitte"));
    EXPECT_EQ(response.getRawBody(), Data("body"));
    // sofia leaves out of its message a header it could not parse.
    EXPECT_FALSE(response.exists(h_Expires));
  }
}

}  // namespace
}  // namespace resip
