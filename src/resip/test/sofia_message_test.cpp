/*
 * Exercises the conversion between the program's SipMessage and sofia's msg_t, in both directions,
 * together with the program's own SipMessage::parse. SIP text written out in the tests goes
 * through toSofia, fromSofia or parse, and the results are compared as header values, bodies or
 * encoded text. Where a test needs a message as the stack would receive it, receivedBySofia builds
 * the msg_t with sofia::kReceiveFlags. fromSofia takes a plain pointer while the MsgPtr keeps
 * ownership, so tests convert first, may then reset the MsgPtr, and go on with the SipMessage
 * alone.
 */
#include <gtest/gtest.h>

#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/msg_header.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/url.h>
#include <sofia-sip/sip_tag.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "resip/name_addr.h"
#include "resip/parse_exception.h"
#include "resip/plain_contents.h"
#include "resip/sip_message.h"
#include "resip/sofia_message.h"

namespace resip {
namespace {

// Gives the request for the round trip: a quoted display name, an extension header and a body.
// Content-Length has to match the body exactly, and "Hello, Bob!!" is 12 bytes, so a change to the
// body needs a change to that line too.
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
  // sip points into the message that msg owns, so it may be used only until msg is reset below.
  const sip_t* sip = sip_object(msg.get());
  ASSERT_NE(sip, nullptr);
  EXPECT_STREQ(sip->sip_call_id->i_id, "asd88asd77a@1.2.3.4");
  // Sofia's a_display keeps the quotes of the wire form, whereas displayName() further down gives
  // the name without them. The two expectations differ for that reason, although they are about
  // the same header.
  EXPECT_STREQ(sip->sip_from->a_display, "\"Alice\"");
  EXPECT_STREQ(sip->sip_from->a_tag, "49583");
  EXPECT_EQ(sip->sip_cseq->cs_seq, 1u);
  ASSERT_NE(sip->sip_payload, nullptr);
  // The payload is a pointer with a length, so the string is built from both instead of relying on
  // a terminating NUL.
  EXPECT_EQ(std::string(sip->sip_payload->pl_data, sip->sip_payload->pl_len), "Hello, Bob!!");

  const SipMessage back = sofia::fromSofia(msg.get());
  msg.reset();  // the value owns its bytes
  EXPECT_EQ(back.header(h_From).displayName(), Data("Alice"));
  EXPECT_EQ(back.header(ExtensionHeader("X-Brisol-Session-Id")).front().value(), Data("s-42"));
  // The cast gives a PlainContents only if the Content-Type survived the way there and back, so
  // this checks the type as well as the text.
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
  // Flags are 0 here, unlike in receivedBySofia, so this covers fromSofia on a message parsed
  // without sofia::kReceiveFlags. The text uses the compact names v, f, t, i and l, yet the values
  // must be found under the full headers, as h_To is below.
  sofia::MsgPtr msg(msg_make(sip_default_mclass(), 0, text, static_cast<ssize_t>(strlen(text))));
  ASSERT_TRUE(msg);
  const SipMessage response = sofia::fromSofia(msg.get());
  EXPECT_EQ(response.header(h_StatusLine).responseCode(), 200);
  // A status line carries no method, so for a response it has to come from the CSeq, here "3
  // REGISTER".
  EXPECT_EQ(response.method(), REGISTER);
  EXPECT_EQ(response.header(h_To).param(p_tag), Data("2"));
  EXPECT_EQ(response.header(ExtensionHeader("X-Brisol-Location")).front().value(), Data("Berlin"));
}

// A Contact parameter's value, whatever it holds, goes out in a form that
// both the program's parser and sofia's read back to that value: a URI
// parameter escaped, a header parameter bare only where it is a token.
TEST(SofiaMessage, ContactParameterValuesReadBackTheSameThroughBothParsers) {
  const ExtensionParameter uriParam("pn-uri");
  const ExtensionParameter headerParam("x-push");
  // Each value strains the quoting differently. Bare ';', '=' or '?' could end or split a URI
  // parameter; a blank, quote or backslash needs a quoted string in the header; ',' could split
  // the Contact and '>' could close its URI early. The literal "%41" would come back as "A" if its
  // '%' were not escaped itself. There are also bytes outside ASCII, brackets with colons, and
  // "acct-7", a plain token that can go out bare.
  const char* values[] = {
      "https://push.example/v1?app=vr;dev=7;auth-token=c2TulaL3+bC9vMI2=",
      "c2TulaL3+bC9vMI2=",
      "a b\"c\\d",
      "x,y<z>@w&v%41",
      "J\xc3\xbcrgen",
      "[2001:db8::1]:5061",
      "acct-7",
  };
  for (const char* value : values) {
    SCOPED_TRACE(value);
    // A new request is parsed for each value, so no parameter set for an earlier value is left in
    // it.
    SipMessage request = SipMessage::parse(Data(
        "REGISTER sip:example.com SIP/2.0\r\n"
        "Via: SIP/2.0/TCP 192.0.2.10:5061;branch=z9hG4bK776\r\n"
        "From: <sip:alice@example.com>;tag=1\r\n"
        "To: <sip:alice@example.com>\r\n"
        "Call-ID: reg-1\r\n"
        "CSeq: 1 REGISTER\r\n"
        "Contact: <sip:alice@192.0.2.10:5061;transport=tls>\r\n"
        "Content-Length: 0\r\n\r\n"));
    // This is a reference into request, so the two assignments below change what encode and
    // toSofia write. The same value goes in twice: inside the angle brackets as a URI parameter
    // and after them as a header parameter.
    NameAddr& contact = request.header(h_Contacts).front();
    contact.uri().param(uriParam) = value;
    contact.param(headerParam) = value;
    std::ostringstream wire;
    request.encode(wire);

    const SipMessage ours = SipMessage::parse(Data(wire.str()));
    const NameAddr& read = ours.header(h_Contacts).front();
    EXPECT_EQ(read.uri().param(uriParam), Data(value)) << wire.str();
    EXPECT_EQ(read.param(headerParam), Data(value)) << wire.str();
    // The parameter that was there before must still stand alone: a value leaking out of pn-uri
    // could change or hide it.
    EXPECT_EQ(read.uri().param(p_transport), Data("tls"));

    sofia::MsgPtr msg = sofia::toSofia(request);
    const sip_t* sip = sip_object(msg.get());
    ASSERT_TRUE(sip && sip->sip_contact && sip->sip_contact->m_url) << wire.str();
    // A second Contact here would mean that a comma in the value, as in "x,y<z>@w&v%41", was taken
    // as the separator between two contacts.
    ASSERT_EQ(sip->sip_contact->m_next, nullptr) << wire.str();
    // An escaped byte takes three characters, as in "%3B", so three times the length plus one for
    // the NUL holds even a value escaped throughout. For "acct-7" that is 6 * 3 + 1 = 19 bytes,
    // which is also enough for "tls" when the buffer is used again below.
    std::string param(std::string(value).size() * 3 + 1, '\0');
    ASSERT_GT(url_param(sip->sip_contact->m_url->url_params, "pn-uri", param.data(), param.size()), 0u)
        << wire.str();
    // Unescaping in place works because the result is at most as long as the escaped text. The
    // string keeps its old size, so the comparison goes through c_str(), which ends at the NUL.
    url_unescape(param.data(), param.data());
    EXPECT_STREQ(param.c_str(), value) << wire.str();
    EXPECT_GT(url_param(sip->sip_contact->m_url->url_params, "transport", param.data(), param.size()), 0u);
    // The result points at the text after "x-push=", still in its wire form, and is null if the
    // parameter is missing.
    const char* header = msg_params_find(sip->sip_contact->m_params, "x-push=");
    ASSERT_NE(header, nullptr) << wire.str();
    std::string unquoted(header);
    // Only a quoted value is unquoted; a bare token such as "acct-7" is compared as it stands. The
    // copy of header is a large enough target, since taking off quotes and backslashes only
    // shortens the text.
    if (header[0] == '"') msg_unquote(unquoted.data(), header);
    EXPECT_STREQ(unquoted.c_str(), value) << wire.str();
  }
}

TEST(SofiaMessage, APushUriGoesOutEscapedAsAUriParameter) {
  NameAddr contact(Data("<sip:alice@192.0.2.10:5061;transport=tls>"));
  contact.uri().param(ExtensionParameter("pn-uri")) = "https://push.example/v1?app=vr;dev=7;auth-token=c2TulaL3+bC9vMI2=";
  contact.param(ExtensionParameter("x-push")) = "a b";
  // Pins the exact text, which a round trip alone would not. In the URI parameter '?', '=' and ';'
  // become %3F, %3D and %3B, while ':', '/' and '+' stay as they are. The header parameter is
  // quoted because of its blank.
  EXPECT_EQ(Data::from(contact),
            Data("<sip:alice@192.0.2.10:5061;transport=tls;"
                 "pn-uri=https://push.example/v1%3Fapp%3Dvr%3Bdev%3D7%3Bauth-token%3Dc2VjcmV0+dG9rZW4%3D>;x-push=\"a b\""));
}

// Parses text the way the receive path has it parsed. The length is passed along, so a NUL inside
// the text does not cut it short. Callers check the pointer first, and those expecting well-formed
// input also ask msg_has_error.
sofia::MsgPtr receivedBySofia(const std::string& text) {
  return sofia::MsgPtr(msg_make(sip_default_mclass(), static_cast<int>(sofia::kReceiveFlags), text.data(),
                                static_cast<ssize_t>(text.size())));
}

// Packs several forms into one response: two Vias and two Contacts on single lines, escaped quotes
// in a display name, a folded header, an Expires that is not a number, and a body of 4 bytes to
// match "l: 4".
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
  // change runs after sofia has parsed the text and before fromSofia reads it. firstVia and vias
  // are the topmost Via and the number of Vias expected after that change.
  struct Case {
    const char* name;
    void (*change)(msg_t*);
    const char* firstVia;
    std::size_t vias;
  };
  // The added parameter alters a Via sofia has already parsed, so its arrived text no longer holds
  // and the new value must show. The added header goes on top of the two that arrived, which makes
  // three with edge.example.com first.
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
    // The second contact's expires=0 must be read as a value of zero and stay with its own
    // contact, not with the first, which has 60.
    EXPECT_EQ(response.header(h_Contacts).back().param(p_expires), 0u);
    // The fold, a line break followed by a blank, reads as one blank: "Berlin," and " Mitte" join
    // to "Berlin, Mitte". The comma does not split this header.
    EXPECT_EQ(response.header(ExtensionHeader("X-Brisol-Location")).front().value(), Data("Berlin, Mitte"));
    EXPECT_EQ(response.getRawBody(), Data("body"));
    // sofia leaves out of its message a header it could not parse.
    EXPECT_FALSE(response.exists(h_Expires));
  }
}

// The received path takes the lines sofia found instead of looking for them
// again: whatever their form, the message is the one the program's own parse
// of the same text gives (start lines with extra blanks written plainly, as
// sofia writes them).
TEST(SofiaMessage, AReceivedMessageReadsAsTheSameTextParsed) {
  struct Case {
    const char* name;
    std::string received;
    std::string plain;  // the same message as the program's parse takes it
  };
  const std::string head =
      "Via: SIP/2.0/TCP client.example.com;branch=z9hG4bK776\r\n"
      "From: <sip:alice@example.com>;tag=1\r\n"
      "To: <sip:bob@example.com>\r\n"
      "Call-ID: abc\r\n";
  // Has no Content-Length and no closing blank line, so that a case can append further headers
  // before ending the message.
  const std::string options = "OPTIONS sip:bob@example.com SIP/2.0\r\n" + head + "CSeq: 1 OPTIONS\r\n";
  // In the status line the blanks around the code and at the end go, but the two inside "Busy
  // Here" belong to the reason and stay. The last body begins with a line break and holds a blank
  // line: "\r\nab\r\n\r\ncd" is 2 + 2 + 4 + 2 = 10 bytes, so only the first blank line may end the
  // headers.
  const std::vector<Case> cases = {
      {"a request", options + "Content-Length: 0\r\n\r\n", ""},
      {"extra blanks in the request line",
       "OPTIONS  sip:bob@example.com \t SIP/2.0\r\n" + head + "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
       options + "Content-Length: 0\r\n\r\n"},
      {"extra blanks in the status line",
       "SIP/2.0  486   Busy  Here \r\n" + head + "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
       "SIP/2.0 486 Busy  Here\r\n" + head + "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n"},
      {"folded headers",
       options + "Subject: one,\r\n  two\r\n\tthree\r\nX-Brisol-A: a\r\n b\r\nContent-Length: 0\r\n\r\n", ""},
      {"compact and repeated headers",
       "OPTIONS sip:bob@example.com SIP/2.0\r\nv: SIP/2.0/TCP a.example.com;branch=z9hG4bK1\r\n"
       "f: <sip:alice@example.com>;tag=1\r\nt: <sip:bob@example.com>\r\ni: abc\r\nCSeq: 1 OPTIONS\r\n"
       "v: SIP/2.0/TCP b.example.com;branch=z9hG4bK2\r\nX-Brisol-A: 1\r\nX-Brisol-A: 2\r\nl: 0\r\n\r\n",
       ""},
      {"a body with blank lines",
       "MESSAGE sip:bob@example.com SIP/2.0\r\n" + head +
           "CSeq: 2 MESSAGE\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\n\r\nab\r\n\r\ncd",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sofia::MsgPtr msg = receivedBySofia(c.received);
    ASSERT_TRUE(msg);
    ASSERT_FALSE(msg_has_error(msg.get()));
    const SipMessage received = sofia::fromSofia(msg.get());
    msg.reset();
    // An empty plain means that the received text itself is what parse is given.
    const SipMessage parsed = SipMessage::parse(Data(c.plain.empty() ? c.received : c.plain));
    std::ostringstream a;
    std::ostringstream b;
    received.encode(a);
    parsed.encode(b);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(received.brief(), parsed.brief());
  }
}

}  // namespace
}  // namespace resip

namespace resip {
namespace {

// Writes out the values of a multi-value header in order. A message without the header must give
// an empty list, as the NOTIFY case expects for Allow and Supported.
template <typename H>
std::vector<std::string> textsOf(const SipMessage& message, const H& h) {
  std::vector<std::string> texts;
  for (const auto& value : message.header(h)) texts.push_back(Data::from(value).str());
  return texts;
}

// Lines of headers whose values are split at commas are kept whole when a
// message arrives and split when first read: a copy made before that, the
// message's text and its values are what splitting them at once gave, on
// both receive paths and for each kind of message the program reads most.
TEST(SofiaMessage, HeadersSplitAtCommasOnlyWhenReadGiveTheSameValues) {
  // The lists hold the values expected in message order, across all lines of a header, with each
  // value in its encoded form.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> vias;
    std::vector<std::string> allows;
    std::vector<std::string> supported;
    std::vector<std::string> contacts;
  };
  const std::string ids =
      "From: \"Alice, A.\" <sip:alice@example.com>;tag=1\r\nTo: <sip:bob@example.com>\r\nCall-ID: abc\r\n";
  // Empty elements and surrounding blanks drop out, so "INVITE, ACK,CANCEL ,, BYE" gives four
  // values and the second Allow line adds NOTIFY as the fifth. Commas inside quotes do not split:
  // "Lists, all" stays one Contact, and so does the one with a="x,y" in its URI.
  const std::vector<Case> cases = {
      {"an INVITE",
       "INVITE sip:bob@example.com SIP/2.0\r\nVia: SIP/2.0/TCP a.example.com;branch=z9hG4bK1\r\n" + ids +
           "CSeq: 1 INVITE\r\nContact: <sip:alice@192.0.2.1;transport=tcp>\r\n"
           "Allow: INVITE, ACK,CANCEL ,, BYE\r\nAllow: NOTIFY\r\nSupported: replaces, timer\r\nContent-Length: 0\r\n\r\n",
       {"SIP/2.0/TCP a.example.com;branch=z9hG4bK1"},
       {"INVITE", "ACK", "CANCEL", "BYE", "NOTIFY"},
       {"replaces", "timer"},
       {"<sip:alice@192.0.2.1;transport=tcp>"}},
      {"a NOTIFY",
       "NOTIFY sip:alice@192.0.2.1 SIP/2.0\r\nVia: SIP/2.0/TCP p.example.com;branch=z9hG4bK2, "
       "SIP/2.0/TCP q.example.com;branch=z9hG4bK3\r\n" + ids +
           "CSeq: 7 NOTIFY\r\nEvent: presence\r\nSubscription-State: active;expires=60\r\n"
           "Contact: \"Lists, all\" <sip:rls@198.51.100.1>\r\nContent-Length: 0\r\n\r\n",
       {"SIP/2.0/TCP p.example.com;branch=z9hG4bK2", "SIP/2.0/TCP q.example.com;branch=z9hG4bK3"},
       {},
       {},
       {"\"Lists, all\" <sip:rls@198.51.100.1>"}},
      {"a REGISTER's 200",
       "SIP/2.0 200 OK\r\nVia: SIP/2.0/TCP a.example.com;branch=z9hG4bK1;received=192.0.2.1\r\n" + ids +
           "CSeq: 2 REGISTER\r\nContact: <sip:alice@192.0.2.1>;expires=60, <sip:alice@192.0.2.2;a=\"x,y\">;expires=0\r\n"
           "Supported: outbound, path\r\nContent-Length: 0\r\n\r\n",
       {"SIP/2.0/TCP a.example.com;branch=z9hG4bK1;received=192.0.2.1"},
       {},
       {"outbound", "path"},
       {"<sip:alice@192.0.2.1>;expires=60", "<sip:alice@192.0.2.2;a=\"x,y\">;expires=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sofia::MsgPtr msg = receivedBySofia(c.text);
    ASSERT_TRUE(msg);
    ASSERT_FALSE(msg_has_error(msg.get()));
    const SipMessage received = sofia::fromSofia(msg.get());
    msg.reset();
    const SipMessage parsed = SipMessage::parse(Data(c.text));
    for (const SipMessage* read : {&received, &parsed}) {
      // Written before any value is read, then read from a copy.
      std::ostringstream unread;
      // The order matters: encoding and copying come before any header() call, so both meet the
      // lines still unsplit. Reading a value earlier would leave that state untested.
      read->encode(unread);
      const SipMessage copy(*read);
      EXPECT_EQ(textsOf(copy, h_Vias), c.vias);
      EXPECT_EQ(textsOf(copy, h_Allows), c.allows);
      EXPECT_EQ(textsOf(copy, h_Supporteds), c.supported);
      EXPECT_EQ(textsOf(copy, h_Contacts), c.contacts);
      std::ostringstream afterReading;
      copy.encode(afterReading);
      EXPECT_EQ(unread.str(), afterReading.str());
      // Even before any value is read, the encoded text has one line per value, such as "Allow:
      // ACK" on its own, and not the line that arrived.
      for (const auto& allow : c.allows)
        EXPECT_NE(unread.str().find("Allow: " + allow + "\r\n"), std::string::npos) << allow;
    }
  }
}

// A Via line of nothing but commas is no Via, however it is kept.
TEST(SofiaMessage, AViaOfOnlyCommasIsMissing) {
  for (const std::string via : {"Via: ,\r\n", "Via:  , ,\t\r\n"}) {
    const std::string text = "OPTIONS sip:bob@example.com SIP/2.0\r\n" + via +
                             "From: <sip:a@example.com>;tag=1\r\nTo: <sip:b@example.com>\r\nCall-ID: x\r\n"
                             "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    SCOPED_TRACE(via);
    // No header is read here, so the exception has to come from parse itself and not from a later
    // look at the Vias.
    EXPECT_THROW(SipMessage::parse(Data(text)), ParseException);
  }
}

}  // namespace
}  // namespace resip

namespace resip {
namespace {

// The receive path finds each line's colon, folds and NULs in one pass over
// what sofia found; it must take and refuse what the program's own parse of
// the same text takes and refuses, with the same values.
TEST(SofiaMessage, TheReceivePathTakesAndRefusesWhatParseDoes) {
  // A text is put together as start, the case's headers, rest and end. To and From are kept apart
  // so that a case can order, replace or spoil them, while rest supplies a Call-ID and the CSeq
  // every time.
  const std::string start = "OPTIONS sip:bob@example.com SIP/2.0\r\nVia: SIP/2.0/TCP c.example.com;branch=z9hG4bK1\r\n";
  const std::string rest = "Call-ID: abc\r\nCSeq: 1 OPTIONS\r\n";
  const std::string to = "To: <sip:bob@example.com>\r\n";
  const std::string from = "From: <sip:alice@example.com>;tag=1\r\n";
  std::string many;
  for (int i = 0; i < 70; ++i) many += "X-Brisol-N" + std::to_string(i) + ": v" + std::to_string(i) + "\r\n";
  // The NUL is added as a character between two pieces, because a literal holding one would be cut
  // there when converted from a plain char pointer.
  const auto nulBetween = [](std::string_view before, std::string_view after) {
    return std::string(before) + '\0' + std::string(after);
  };
  // Sofia leaves out a From holding a NUL and stops reading at a bare one,
  // so the receive path refuses some messages parse takes, never the other
  // way round.
  struct Case {
    // end closes the headers and may bring a body. It has a default, so only the cases about
    // Content-Length give their own.
    const char* name;
    std::string headers;
    bool parseTakes;
    bool receiveTakes;
    std::string end = "Content-Length: 0\r\n\r\n";
  };
  // "a\" followed by the NUL forms a quoted pair, which parse accepts, unlike a bare NUL. For two
  // Call-IDs the case adds "def" and rest adds "abc". A Content-Length of 5 with the 2 bytes "ab"
  // is refused, whereas 2 with "abcd" is taken and the body becomes "ab".
  const std::vector<Case> cases = {
      {"colons in values", "Subject: re: a:b\r\nX-Brisol-A: sip:x@y:5060\r\n" + to + from, true, true},
      {"a quoted pair holding a NUL", to + nulBetween("From: \"a\\", "b\" <sip:alice@example.com>;tag=1\r\n"), true,
       false},
      {"a bare NUL in a value", to + from + nulBetween("Subject: a", "b\r\n"), false, false},
      {"a NUL in a folded value", to + from + nulBetween("Subject: a\r\n b", "c\r\n"), false, false},
      {"more headers than a usual message", to + from + many, true, true},
      {"a folded To", "To:\r\n <sip:bob@example.com>\r\n" + from, true, true},
      {"a To without a URI", "To: <>\r\n" + from, false, false},
      {"a From whose URI has a blank", to + "From: <sip:alice@exa mple.com>;tag=1\r\n", false, false},
      {"two Call-IDs", to + from + "Call-ID: def\r\n", false, false},
      {"a Content-Length beyond the body", to + from, false, false, "Content-Length: 5\r\n\r\nab"},
      {"a body cut to its Content-Length", to + from, true, true, "Content-Length: 2\r\n\r\nabcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = start + c.headers + rest + c.end;
    // Stays empty when parse refuses the text. Only ParseException counts as a refusal; another
    // exception would leave the test body and fail the test.
    std::optional<std::string> parsed;
    try {
      std::ostringstream out;
      SipMessage::parse(Data(text)).encode(out);
      parsed = out.str();
    } catch (const ParseException&) {
    }
    sofia::MsgPtr msg = receivedBySofia(text);
    ASSERT_TRUE(msg);
    std::optional<std::string> received;
    // The receive path can refuse in two places: sofia marks the message as faulty, and then
    // fromSofia is not called, or fromSofia throws. Both leave received empty.
    if (!msg_has_error(msg.get())) {
      try {
        std::ostringstream out;
        sofia::fromSofia(msg.get()).encode(out);
        received = out.str();
      } catch (const ParseException&) {
      }
    }
    EXPECT_EQ(parsed.has_value(), c.parseTakes);
    EXPECT_EQ(received.has_value(), c.receiveTakes);
    // The texts can be compared only when both paths took the message; with the quoted NUL parse
    // alone does, and the two checks above cover that.
    if (parsed && received) EXPECT_EQ(*received, *parsed);
  }
}

}  // namespace
}  // namespace resip
