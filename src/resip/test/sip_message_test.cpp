/*
 * Runs whole SIP messages through SipMessage::parse, reads them by header and writes them out
 * again. Parsing happens in two stages: parse() checks the start line, the framing and the
 * mandatory headers, while the value of another header may be examined when it is first read, so a
 * bad one fails there. The tables hold a text and a function that reads from it, and accepted
 * messages are checked twice, before and after a round trip through the writer. The last large
 * tests deal with mergeUri(), which takes a target and chosen headers from a URI into an existing
 * request.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "resip/octet_contents.h"
#include "resip/parse_exception.h"
#include "resip/plain_contents.h"
#include "resip/sip_message.h"

namespace resip {
namespace {

// Lines joined with CRLF; the body follows the blank line as it stands.
Data wire(std::initializer_list<const char*> lines, const char* body = "") {
  // For the line "A: 1" and the body "x" the result is "A: 1\r\n\r\nx": one CRLF ends the line, a
  // second closes the headers. No Content-Length is added, so a test that wants one must pass it.
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return Data(text + "\r\n" + body);
}

// The values shared by the tests below. To has no tag, as in a request that opens a dialog, and a
// rejection test leaves out or replaces one of these lines to get its defect.
const char* const kVia = "Via: SIP/2.0/TCP client.example.com:5060;branch=z9hG4bK74bf9";
const char* const kFrom = "From: Alice <sip:alice@example.com>;tag=9fxced76sl";
const char* const kTo = "To: Bob <sip:bob@example.com>";
const char* const kCallId = "Call-ID: 3848276298220188511@client.example.com";
const char* const kMaxForwards = "Max-Forwards: 70";

Data invite(std::initializer_list<const char*> extra, const char* body = "") {
  // These seven lines already form a valid request. The extra lines go behind them, so a header
  // given again there, such as a second To, is a duplicate and not a replacement.
  std::vector<const char*> lines = {"INVITE sip:bob@example.com SIP/2.0", kVia, kMaxForwards, kFrom, kTo, kCallId,
                                    "CSeq: 1 INVITE"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return Data(text + "\r\n" + body);
}

// Valid but unusual messages, in the manner of RFC 4475 section 3.1.1:
// each must parse, and the check shows what a careless parser gets wrong.
TEST(SipMessageTorture, AcceptsValidButUnusualMessages) {
  // check is a plain function pointer, so the lambdas in the table cannot capture anything and
  // must get what they need from the message.
  struct Case {
    const char* name;
    Data text;
    void (*check)(const SipMessage&);
  };
  const Case cases[] = {
      {"folded lines, odd spacing, compact forms and case",
       wire({"INVITE sip:vivekg@chair-dnrc.example.com;unknownparam SIP/2.0",
             "TO :", " sip:vivekg@chair-dnrc.example.com ;   tag    = 1918181833n",
             "from   : \"J Rosenberg \\\\\\\"\"       <sip:jdrosen@example.com>", "  ;", "  tag = 98asjd8",
             "MaX-fOrWaRdS: 0068", "Call-ID: wsinv.ndaksdj@192.0.2.1", "Content-Length   : 0",
             "cseq: 0009", "  INVITE", "Via  : SIP  /   2.0", " /UDP", "    192.0.2.2;branch=390skdjuw",
             "s :", "NewFangledHeader:   newfangled value", " continued newfangled value",
             "UnknownHeaderWithUnusualValue: ;;,,;;,;", "m:\"Quoted string \\\"\\\"\" <sip:jdrosen@example.com> ; newparam =",
             "      newvalue ;", "  secondparam ; q = 0.33"}),
       [](const SipMessage& m) {
         // The value starts on a continuation line and has blanks on both sides of '='; none of
         // them may end up in the tag.
         EXPECT_EQ(m.header(h_To).param(p_tag), Data("1918181833n"));
         // On the wire the name ends in two backslashes, then a backslash and a quote. Undoing the
         // quoted pairs leaves one backslash and one quote.
         EXPECT_EQ(m.header(h_From).displayName(), Data("J Rosenberg \\\""));
         EXPECT_EQ(m.header(h_From).param(p_tag), Data("98asjd8"));
         // The folded "0009" and "INVITE" must be read as one value, and leading zeros do not make
         // a number octal: 0009 is 9 and 0068 is 68.
         EXPECT_EQ(m.header(h_CSeq).sequence(), 9u);
         EXPECT_EQ(m.header(h_CSeq).method(), INVITE);
         EXPECT_EQ(m.header(h_MaxForwards).value(), 68u);
         // The line break of a fold disappears and a single blank separates the two pieces. The
         // lookup uses lower case, since an extension header's name is matched without regard to
         // case.
         EXPECT_EQ(m.header(ExtensionHeader("newfangledheader")).front().value(),
                   Data("newfangled value continued newfangled value"));
         EXPECT_EQ(m.header(h_Contacts).front().displayName(), Data("Quoted string \"\""));
         EXPECT_EQ(m.header(h_Contacts).front().param(p_q), Data("0.33"));
         // "s :" is a Subject that is present with an empty value, so reading it must succeed.
         EXPECT_TRUE(m.header(h_Subject).value().empty());
       }},
      {"escaped and unusual characters in the request URI and user parts",
       wire({"INVITE sip:sips%3Auser%40example.com@example.net SIP/2.0", "To: sip:%75se%72@example.com",
             "From: <sip:I%20have%20spaces@example.net>;tag=938", "Max-Forwards: 87",
             "Call-ID: esc01.239409asdfakjkn23onasd0-3234", "CSeq: 234234 INVITE",
             "Via: SIP/2.0/UDP host5.example.net;branch=z9hG4bKkdjuw", "Contact: <sip:cal%6Cer@host5.example.net;%6C%72;n%61me=v%61lue%25%34%31>",
             "Content-Length: 0"}),
       [](const SipMessage& m) {
         // The URI is split before its escapes are undone. If %40 were decoded first, the '@' it
         // stands for would end the user part at "sips:user" and make example.com the host.
         EXPECT_EQ(m.header(h_RequestLine).uri().user(), Data("sips:user@example.com"));
         // %75 is 'u' and %72 is 'r', so the comparison is made on the decoded text.
         EXPECT_EQ(m.header(h_To).uri().user(), Data("user"));
         EXPECT_EQ(m.header(h_From).uri().user(), Data("I have spaces"));
         EXPECT_EQ(m.header(h_Contacts).front().uri().user(), Data("caller"));
       }},
      {"escaped NUL in a user part",
       wire({"REGISTER sip:example.com SIP/2.0", "To: sip:null-%00-null@example.com",
             "From: sip:null-%00-null@example.com;tag=839923423", "Max-Forwards: 70", "Call-ID: escnull.39203ndfvkjdasfkq3w4otrq0adsfdfnavd",
             "CSeq: 14398234 REGISTER", "Via: SIP/2.0/UDP host5.example.com;branch=z9hG4bKkdjuw", "Contact: <sip:%00@host5.example.com>",
             "Contact: <sip:%00%00@host5.example.com>", "L:0"}),
       [](const SipMessage& m) {
         // The expected text needs its length, 5 + 1 + 5 = 11, because a literal taken without one
         // would stop at the NUL. On the wire the NUL is the three characters %00, which is why
         // the message is accepted.
         EXPECT_EQ(m.header(h_To).uri().user(), Data("null-\0-null", 11));
         // The count is asserted before back() is used, since back() on an empty list would be
         // undefined.
         ASSERT_EQ(m.header(h_Contacts).size(), 2u);
         EXPECT_EQ(m.header(h_Contacts).back().uri().user(), Data("\0\0", 2));
       }},
      {"unknown method, unknown scheme and unknown headers",
       wire({"NEWMETHOD nobodyKnowsThisScheme:totallyopaquecontent SIP/2.0", "To: <name:John_Smith>",
             "From: sip:j.user@example.com;tag=43251j3j324", "Max-Forwards: 8", "Call-ID: unkscm.nasdfasser0q239nwsdfasdkl34",
             "CSeq: 3923239 NEWMETHOD", "Via: SIP/2.0/TCP host5.example.net;branch=z9hG4bK343",
             "X-Brisol-Service: camp-on", "Content-Length: 0"}),
       [](const SipMessage& m) {
         // A method outside the enum maps to UNKNOWN; the name itself is kept next to it, so the
         // request can still be written out with it.
         EXPECT_EQ(m.method(), UNKNOWN);
         EXPECT_EQ(m.header(h_RequestLine).unknownMethodName(), Data("NEWMETHOD"));
         // With a scheme that is not known the remainder cannot be divided into user and host, so
         // it is kept whole as the opaque part.
         EXPECT_EQ(m.header(h_RequestLine).uri().opaque(), Data("totallyopaquecontent"));
         EXPECT_EQ(m.header(h_To).uri().scheme(), Data("name"));
         EXPECT_EQ(m.header(ExtensionHeader("X-Brisol-Service")).front().value(), Data("camp-on"));
       }},
      {"several values in one header line and across lines",
       invite({"Contact: <sip:a@client.example.com>;q=0.5, \"B, comma\" <sip:b@client.example.com>",
               "Contact: sip:c@client.example.com", "Supported: timer, replaces,100rel", "Supported: gruu",
               "Diversion: <sip:d1@example.com>;reason=no-answer;counter=1, <sip:d2@example.com>;reason=busy",
               "Privacy: id;user", "Privacy: none"}),
       [](const SipMessage& m) {
         // Two contacts on the first line and one on the second make three. The comma in "B,
         // comma" stands inside quotes and must not split the value.
         ASSERT_EQ(m.header(h_Contacts).size(), 3u);
         EXPECT_EQ((++m.header(h_Contacts).begin())->displayName(), Data("B, comma"));
         // Three tokens plus one make four, whether or not a blank follows the comma.
         ASSERT_EQ(m.header(h_Supporteds).size(), 4u);
         EXPECT_EQ(m.header(h_Supporteds).back().value(), Data("gruu"));
         ASSERT_EQ(m.header(h_Diversions).size(), 2u);
         EXPECT_EQ(m.header(h_Diversions).back().param(p_reason), Data("busy"));
         // Privacy separates its values with ';' within one entry, so two lines give two entries
         // and the first of them holds two values.
         ASSERT_EQ(m.header(h_Privacys).size(), 2u);
         EXPECT_EQ(m.header(h_Privacys).front().value(), (std::vector<Data>{"id", "user"}));
       }},
      {"IPv6 references everywhere",
       wire({"REGISTER sip:[2001:db8::10] SIP/2.0", "To: sip:user@example.com",
             "From: sip:user@example.com;tag=81x2", "Via: SIP/2.0/UDP [2001:db8::9:1];received=[2001:db8::9:255];branch=z9hG4bKas3",
             "Call-ID: SSG9559905523997077@hlau_4100", "Max-Forwards: 70", "Contact: \"Caller\" <sip:caller@[2001:db8::1]:5070>",
             "CSeq: 98176 REGISTER", "Content-Length: 0"}),
       [](const SipMessage& m) {
         // host() gives the address without its brackets, ready for use as an address. getAor()
         // must put them back, or the port 5070 would read as one more group of the address.
         EXPECT_EQ(m.header(h_RequestLine).uri().host(), Data("2001:db8::10"));
         EXPECT_EQ(m.header(h_Contacts).front().uri().port(), 5070);
         EXPECT_EQ(m.header(h_Contacts).front().uri().getAor(), Data("caller@[2001:db8::1]:5070"));
       }},
      {"a response with an unusual reason phrase and none at all",
       wire({"SIP/2.0 200 = 2**3 * 5**2 \xd0\xbd\xd0\xbe \xd1\x81\xd1\x82\xd0\xbe", kVia, "Call-ID: unreason.1234ksdfak3j2erwedfsASdf",
             "CSeq: 35 INVITE", kFrom, "To: sip:user@example.com;tag=6554", "Content-Length: 0"}),
       [](const SipMessage& m) {
         EXPECT_TRUE(m.isResponse());
         EXPECT_EQ(m.header(h_StatusLine).responseCode(), 200);
         // The phrase is taken as it stands after the code and one blank, so '=', '*' and raw
         // UTF-8 bytes are ordinary text in it.
         EXPECT_EQ(m.header(h_StatusLine).reason(), Data("= 2**3 * 5**2 \xd0\xbd\xd0\xbe \xd1\x81\xd1\x82\xd0\xbe"));
         // A status line names no method, so a response takes it from CSeq, here "35 INVITE".
         EXPECT_EQ(m.method(), INVITE);
       }},
      {"a shorter Content-Length cuts the body",
       invite({"Content-Type: text/plain", "Content-Length: 5"}, "hello, and the rest is ignored"),
       [](const SipMessage& m) {
         // Content-Length 5 keeps the first five bytes and the rest is dropped without an error.
         // The opposite case, a length beyond the data, is refused further down.
         EXPECT_EQ(m.getRawBody(), Data("hello"));
         EXPECT_EQ(dynamic_cast<PlainContents*>(m.getContents())->text(), Data("hello"));
       }},
      {"leading blank lines, LF-only line ends and no Content-Length",
       Data("\r\n\r\nOPTIONS sip:user@example.com SIP/2.0\nVia: SIP/2.0/TCP h.example.com;branch=z9hG4bK1\n"
            "To: sip:user@example.com\nFrom: sip:caller@example.com;tag=1\nCall-ID: lf.1\nCSeq: 1 OPTIONS\n\nbody"),
       [](const SipMessage& m) {
         // The empty lines ahead of the start line are skipped, and a bare LF ends a line just as
         // CRLF does.
         EXPECT_EQ(m.method(), OPTIONS);
         // With no Content-Length the body is what follows the blank line, up to the end of the
         // text.
         EXPECT_EQ(m.getRawBody(), Data("body"));
       }},
      {"a '?' in the user part of the request URI and of an address without brackets",
       wire({"OPTIONS sip:a?b@example.com SIP/2.0", "To: sip:a?b@example.com", "From: sip:c?d=1@example.com;tag=5",
             "Call-ID: q.1", "CSeq: 1 OPTIONS", "Via: SIP/2.0/TCP h.example.com;branch=z9hG4bK1", "Content-Length: 0"}),
       [](const SipMessage& m) {
         // A '?' normally starts the headers of a URI, but ahead of the '@' it is part of the
         // user. A parser that cuts at the first '?' would take "a" for the host.
         EXPECT_EQ(m.header(h_RequestLine).uri().user(), Data("a?b"));
         EXPECT_EQ(m.header(h_To).uri().user(), Data("a?b"));
         EXPECT_EQ(m.header(h_From).uri().user(), Data("c?d=1"));
         // Without angle brackets the parameter belongs to the From header and not to the URI, so
         // the tag must be found here.
         EXPECT_EQ(m.header(h_From).param(p_tag), Data("5"));
       }},
      {"a long header value",
       invite({("X-Long: " + std::string(20000, 'x')).c_str()}),
       [](const SipMessage& m) { EXPECT_EQ(m.header(ExtensionHeader("X-Long")).front().value().size(), 20000u); }},
  };
  for (const auto& c : cases) {
    // Names the case in the failure output, since the expectations inside the lambdas cannot know
    // which entry they serve.
    SCOPED_TRACE(c.name);
    try {
      const SipMessage message = SipMessage::parse(c.text);
      c.check(message);
      // Whatever was read is written so that it reads the same again.
      const SipMessage again = SipMessage::parse(Data::from(message));
      // The second run reads the writer's output. Folds and compact names may come out in another
      // form, but the values must be the same, including those that need escaping again such as
      // the NUL in a user part.
      c.check(again);
    } catch (const ParseException& e) {
      // The exception becomes a recorded failure here, so one refused message does not keep the
      // later cases from running.
      ADD_FAILURE() << e.what();
    }
  }
}

// Invalid messages (RFC 4475 section 3.1.2 and 3.3): each must be refused.
TEST(SipMessageTorture, RejectsInvalidMessages) {
  // Where read is left null, parse() itself has to refuse the text. It is set for a defect that
  // sits in a header value which is not examined until someone asks for it.
  struct Case {
    const char* name;
    Data text;
    // A header value is parsed when it is read: the header that must fail.
    void (*read)(const SipMessage&) = nullptr;
  };
  // The requests built with wire() have no Max-Forwards, but that is not what gets them refused:
  // the valid OPTIONS messages in the table above lack it too. When adding a case, keep to one
  // defect, or it may pass for the wrong reason.
  const Case cases[] = {
      {"no Call-ID", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, kFrom, kTo, "CSeq: 1 INVITE"})},
      {"no From", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"no CSeq", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, kFrom, kTo, kCallId})},
      {"no Via", wire({"INVITE sip:bob@example.com SIP/2.0", kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"two To headers", invite({"To: sip:other@example.com"})},
      {"two Call-IDs on one line", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, kFrom, kTo,
                                         "Call-ID: a@x, b@y", "CSeq: 1 INVITE"}).substr(0) },
      {"CSeq method differs", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 ACK"})},
      {"Content-Length beyond the body", invite({"Content-Length: 9999"}, "short")},
      {"huge Content-Length", invite({"Content-Length: 99999999999999999999"}, "x")},
      {"negative Content-Length", invite({"Content-Length: -5"}, "x")},
      {"two Content-Lengths", invite({"Content-Length: 1", "Content-Length: 1"}, "x")},
      {"bad SIP version", wire({"INVITE sip:bob@example.com SIP/7.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"status code out of range", wire({"SIP/2.0 1000 Huge", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"status code not numeric", wire({"SIP/2.0 2x0 OK", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"blanks around the request URI", wire({"INVITE  sip:bob@example.com  SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"request URI with a space", wire({"INVITE sip:bob @example.com SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"unterminated IPv6 reference", wire({"INVITE sip:[2001:db8::10 SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"unterminated display name", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, "From: \"Alice <sip:alice@example.com>;tag=1",
                                          kTo, kCallId, "CSeq: 1 INVITE"})},
      {"To without closing bracket", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, kFrom, "To: <sip:bob@example.com",
                                           kCallId, "CSeq: 1 INVITE"})},
      {"header line without colon", invite({"This is not a header"})},
      {"header name with a blank inside", invite({"Bad Name: value"})},
      {"continuation of the start line", wire({"INVITE sip:bob@example.com SIP/2.0", " folded", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"start line only", wire({"INVITE sip:bob@example.com SIP/2.0"})},
      {"empty", Data()},
      {"CSeq without method", wire({"INVITE sip:bob@example.com SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1"})},
      {"NUL in a header", Data(std::string("INVITE sip:bob@example.com SIP/2.0\r\nVia: a\0b\r\n\r\n", 46))},
      {"headers in the Request-URI (RFC 4475 3.1.2.11)",
       wire({"INVITE sip:user@example.com?Route=%3Csip:example.com%3E SIP/2.0", kVia, kFrom, kTo, kCallId,
             "CSeq: 1 INVITE"})},
      {"headers after a '?' in the user part of the Request-URI",
       wire({"INVITE sip:a?b@example.com?Subject=x SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"an empty header part in the Request-URI", wire({"INVITE sip:example.com? SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 INVITE"})},
      {"headers in a Contact without brackets (RFC 4475 3.1.2.12)",
       wire({"REGISTER sip:example.com SIP/2.0", kVia, kFrom, kTo, kCallId, "CSeq: 1 REGISTER",
             "Contact: sip:user@example.com?Route=%3Csip:sip.example.com%3E"}),
       [](const SipMessage& m) { m.header(h_Contacts); }},
  };
  for (const auto& c : cases) {
    // The braces make one macro argument out of two statements; a comma added there has to stand
    // inside parentheses. Whichever statement throws, the exception must be a ParseException, as
    // another type fails the case.
    EXPECT_THROW(
        {
          const SipMessage m = SipMessage::parse(c.text);
          if (c.read) c.read(m);
        },
        ParseException)
        << c.name;
  }
}

// A quoted string may hold any byte up to 0x7F but CR and LF as a quoted
// pair (RFC 3261 25.1), NUL among them; a bare NUL stays refused.
TEST(SipMessage, QuotedPairsInDisplayNamesReadBackTheSame) {
  // The first is the quoted form on the wire, the second the name it stands for. The NUL entry
  // needs lengths: quote, a, backslash, NUL, b, quote are 6 bytes that decode to 3. The \x01
  // literal is split in two because the following b would otherwise be read as another hex digit.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\"a\\\0b\"", 6), std::string("a\0b", 3)},
      {"\"\\\"\"", "\""},
      {"\"a\\\\\"", "a\\"},
      {"\"a\\\tb\"", "a\tb"},
      {"\"a\\\x01" "b\"", "a\x01" "b"},
      {"\"\\~\\<\\>\"", "~<>"},
      {"\"a\\\x7f\"", "a\x7f"},
      {"\"\\,\\;\" ", ",;"},
  };
  for (const auto& [quoted, value] : cases) {
    // The same address is used in From, which holds one value, and as the first of two Contacts,
    // where the parser also has to find the comma that ends it.
    const std::string address = quoted + " <sip:alice@example.com>";
    const Data text("INVITE sip:bob@example.com SIP/2.0\r\n" + std::string(kVia) + "\r\nFrom: " + address +
                    ";tag=1\r\n" + kTo + "\r\n" + kCallId + "\r\nCSeq: 1 INVITE\r\nContact: " + address +
                    ", <sip:alice@192.0.2.1>\r\n\r\n");
    try {
      const SipMessage m = SipMessage::parse(text);
      EXPECT_EQ(m.header(h_From).displayName(), Data(value)) << quoted;
      // The case with an escaped comma inside the quotes still has to give two contacts, not
      // three.
      ASSERT_EQ(m.header(h_Contacts).size(), 2u) << quoted;
      EXPECT_EQ(m.header(h_Contacts).front().displayName(), Data(value)) << quoted;
      // From is passed on by the copy while the name in To is set from the plain value, so the
      // next parse covers both a name that was received and one the writer had to quote.
      SipMessage changed(m);
      changed.header(h_To).displayName() = value;
      const SipMessage again = SipMessage::parse(Data::from(changed));
      EXPECT_EQ(again.header(h_From).displayName(), Data(value)) << quoted;
      EXPECT_EQ(again.header(h_To).displayName(), Data(value)) << quoted;
    } catch (const ParseException& e) {
      ADD_FAILURE() << quoted << ": " << e.what();
    }
  }
  // The request ends with the CRLF of its blank line; dropping those 2 bytes reopens the header
  // block so that a Subject can follow. The NUL is added as a one-character string because a
  // literal would stop at it.
  const std::string bare = std::string(invite({}).view().substr(0, invite({}).size() - 2)) + "Subject: \"a" +
                           std::string(1, '\0') + "b\"\r\n\r\n";
  EXPECT_THROW(SipMessage::parse(Data(bare)), ParseException);
}

// CR and LF have no quoted form: a display name written with them would end
// the header line and let its text be read as further headers.
TEST(SipMessage, LineBreaksInADisplayNameAreWrittenAsBlanks) {
  // The message must not be const: assigning through displayName() is what forces the writer to
  // build the From line anew.
  SipMessage m = SipMessage::parse(invite({}));
  m.header(h_From).displayName() = "Alice\r\nVia: SIP/2.0/TCP evil.example.com;branch=z9hG4bKevil\nX";
  const SipMessage again = SipMessage::parse(Data::from(m));
  EXPECT_EQ(again.header(h_Vias).size(), 1u);
  // The replacement goes byte by byte: CR LF turns into two blanks and the lone LF into one. The
  // rest of the text stays inside the name, which is why the count of Via headers above is still
  // 1.
  EXPECT_EQ(again.header(h_From).displayName(), Data("Alice  Via: SIP/2.0/TCP evil.example.com;branch=z9hG4bKevil X"));
}

// Runs over the whole table, so a header added to it is checked without a new line here.
TEST(Headers, FindsEveryNameInAnyCaseAndNothingElse) {
  for (int i = 0; i < Headers::MAX_HEADERS; ++i) {
    const auto type = static_cast<Headers::Type>(i);
    const std::string name(Headers::getName(type));
    std::string upper = name;
    std::string lower = name;
    // The cast to unsigned char is required, since toupper() is undefined for negative values,
    // which a signed char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Headers::getType(name), type) << name;
    EXPECT_EQ(Headers::getType(upper), type) << name;
    EXPECT_EQ(Headers::getType(lower), type) << name;
    // One letter changed, one more, one fewer.
    EXPECT_EQ(Headers::getType(name.substr(0, name.size() - 1) + "#"), Headers::UNKNOWN) << name;
    // No name in the table may be another one with an "s" added; a header like that would need
    // this check changed.
    EXPECT_EQ(Headers::getType(name + "s"), Headers::UNKNOWN) << name;
    // Two-letter names are left out because the remaining letter can be a name itself: "To"
    // without its first letter is "o", the compact form of Event.
    if (name.size() > 2) {
      EXPECT_EQ(Headers::getType(name.substr(1)), Headers::UNKNOWN) << name;
    }
  }
  // Compact forms work in either case, as "F" and "L" show. The last four entries are no names
  // here and give UNKNOWN, among them a character next to the letters in ASCII and the empty name,
  // which has no first character to look at.
  const std::pair<const char*, Headers::Type> compact[] = {
      {"v", Headers::Via},          {"t", Headers::To},        {"F", Headers::From},
      {"i", Headers::CallID},       {"m", Headers::Contact},   {"o", Headers::Event},
      {"r", Headers::ReferTo},      {"b", Headers::ReferredBy}, {"s", Headers::Subject},
      {"k", Headers::Supported},    {"u", Headers::AllowEvents}, {"c", Headers::ContentType},
      {"L", Headers::ContentLength}, {"x", Headers::UNKNOWN},  {"e", Headers::UNKNOWN},
      {"@", Headers::UNKNOWN},      {"", Headers::UNKNOWN},
  };
  for (const auto& [name, type] : compact) EXPECT_EQ(Headers::getType(name), type) << name;
  // Near misses that a lookup by length or by a few characters could let through: "Refer-Tp" has
  // the length of Refer-To and differs in its last letter. Bytes above 0x7F are negative where
  // char is signed, so they must not be used as an index directly.
  for (const char* other : {"Refer-Tp", "Reply-Tp", "Content-Lengt", "X-Brisol-Session-Id", "Session-Expires",
                            "Via\xc3\xa1", "\xd6ia", "Call\rID", "Call_ID", "ContentType"}) {
    EXPECT_EQ(Headers::getType(other), Headers::UNKNOWN) << other;
  }
}

// A broken optional header must not cost the whole message: exists() answers without parsing the
// value, the two bad headers throw when read, and To stays readable.
TEST(SipMessage, HeaderValuesThatDoNotParseFailOnAccessOnly) {
  const SipMessage m = SipMessage::parse(invite({"Contact: <sip:broken", "Expires: soon"}));
  EXPECT_TRUE(m.exists(h_Contacts));
  EXPECT_THROW(m.header(h_Contacts), ParseException);
  EXPECT_THROW(m.header(h_Expires), ParseException);
  EXPECT_EQ(m.header(h_To).uri().user(), Data("bob"));
}

TEST(SipMessage, BuildsRequestsAndKeepsCopiesIndependent) {
  SipMessage request;
  request.header(h_RequestLine) = RequestLine(MESSAGE, Uri("sip:bob@example.com"));
  request.header(h_From) = NameAddr("\"Alice\" <sip:alice@example.com>;tag=a1");
  request.header(h_To) = NameAddr("<sip:bob@example.com>");
  request.header(h_CallId).value() = "call-1";
  request.header(h_CSeq) = CSeqCategory(MESSAGE, 7);
  request.header(h_Vias).push_back(StringCategory("SIP/2.0/TCP host;branch=z9hG4bK1"));
  request.header(h_Accepts).push_back(Mime("text", "plain"));
  request.header(ExtensionHeader("Message-Id")).push_back(StringCategory("m-1"));
  // The message takes over ownership of the body; later access goes through getContents(), whose
  // pointer is not the caller's to delete.
  request.setContents(std::make_unique<PlainContents>(Data("hi")));

  SipMessage copy(request);
  copy.header(h_From).displayName() = "Changed";
  // The body in the copy must be an object of its own. If both messages shared one, "bye" would
  // appear in the request as well.
  dynamic_cast<PlainContents*>(copy.getContents())->text() = "bye";
  EXPECT_EQ(request.header(h_From).displayName(), Data("Alice"));
  EXPECT_EQ(request.getRawBody(), Data("hi"));

  const Data text = Data::from(request);
  // Neither header was set by hand. The type comes from the body object and the length 2 from the
  // bytes of "hi", and both are written last, just ahead of the blank line.
  EXPECT_NE(text.view().find("Content-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi"), std::string_view::npos) << text;
  const SipMessage reread = SipMessage::parse(text);
  EXPECT_EQ(reread.method(), MESSAGE);
  // Set as "Message-Id" and found as "message-id": the name is matched without case after a round
  // trip too.
  EXPECT_EQ(reread.header(ExtensionHeader("message-id")).front().value(), Data("m-1"));
  EXPECT_EQ(reread.header(h_Accepts).front(), Mime("text", "plain"));
  EXPECT_EQ(dynamic_cast<PlainContents*>(reread.getContents())->text(), Data("hi"));
}

TEST(SipMessage, AnUnregisteredBodyTypeStaysReadableAsText) {
  const SipMessage m = SipMessage::parse(invite({"Content-Type: application/app-config-data"}, "<config/>"));
  auto* octets = dynamic_cast<OctetContents*>(m.getContents());
  ASSERT_NE(octets, nullptr);
  EXPECT_EQ(octets->octets(), Data("<config/>"));
  // The fallback class keeps the type it was given, so the body can be passed on under its own
  // name.
  EXPECT_EQ(m.getContents()->getType(), Mime("application", "app-config-data"));
  // A message without a body gives null, so callers have to test the pointer before they use it.
  EXPECT_EQ(SipMessage::parse(invite({})).getContents(), nullptr);
}

TEST(SipMessage, MergeUriTakesTargetMethodAndEmbeddedHeaders) {
  // The local variable hides the helper function of the same name, hence the qualified call.
  SipMessage invite = SipMessage::parse(::resip::invite({"Subject: old"}));
  invite.mergeUri(Uri("sip:carol@example.com;method=INVITE?Replaces=c1%3Bto-tag%3Dt%3Bfrom-tag%3Df&Subject=new"
                      "&X-Brisol-Service=camp-on&Diversion=%3Csip:d@example.com%3E%3Breason%3Dbusy"));
  // The method parameter and the part after '?' are instructions for the merge. They are taken out
  // of the Request-URI, which is left as the bare address.
  EXPECT_EQ(Data::from(invite.header(h_RequestLine).uri()), Data("sip:carol@example.com"));
  // In the URI the ';' and '=' of Replaces are written %3B and %3D. After decoding,
  // "c1;to-tag=t;from-tag=f" is parsed as a header value with its own parameters.
  EXPECT_EQ(invite.header(h_Replaces).value(), Data("c1"));
  EXPECT_EQ(invite.header(h_Replaces).param(p_toTag), Data("t"));
  // The request came with "Subject: old": a header that can occur once is replaced, not added a
  // second time.
  EXPECT_EQ(invite.header(h_Subject).value(), Data("new"));
  EXPECT_EQ(invite.header(ExtensionHeader("X-Brisol-Service")).front().value(), Data("camp-on"));
  EXPECT_EQ(invite.header(h_Diversions).front().param(p_reason), Data("busy"));

  SipMessage notify = SipMessage::parse(::resip::invite({}));
  notify.mergeUri(Uri("sip:x@example.com;method=REFER"));
  // The request was parsed as an INVITE, so REFER here can come from the method parameter alone.
  EXPECT_EQ(notify.header(h_RequestLine).method(), REFER);
}

// A Refer-To comes from the peer: what it embeds may add to our INVITE what
// the transfer needs, but must not change who we are, where the request goes,
// where we say we are or what we say we can do (RFC 3261 19.1.5).
TEST(SipMessage, MergeUriTakesOnlyHeadersThatCannotSteerOurRequest) {
  // Builds "sip:...?name=value&name=value". The values are escaped, so a '&', '=' or line break in
  // one reaches mergeUri() as part of that value and does not end it.
  const auto withHeaders = [](std::initializer_list<std::pair<const char*, const char*>> headers) {
    std::string text = "sip:carol@example.com";
    char separator = '?';
    for (const auto& [name, value] : headers) {
      // Turning the name into a std::string is needed: a char added to a const char* would move
      // the pointer instead of joining text.
      text += separator + std::string(name) + "=" + escape(Data(value), "").c_str();
      separator = '&';
    }
    return Uri(Data(text));
  };
  // Makes a new request on each call, because mergeUri() changes the message in place and one case
  // must not carry over into the next.
  const auto ours = [] {
    return SipMessage::parse(::resip::invite({"Route: <sip:proxy.example.com;lr>", "Contact: <sip:alice@client.example.com>",
                                              "Allow: INVITE, ACK, BYE", "Supported: replaces", "User-Agent: ours"}));
  };
  const auto encoded = [](const SipMessage& m) {
    std::ostringstream out;
    m.encode(out);
    return out.str();
  };
  // The baseline is a merge with the bare URI, not the request as built, since a merge replaces
  // the Request-URI in either case. What remains to differ is the effect of the embedded header.
  SipMessage plain = ours();
  plain.mergeUri(Uri("sip:carol@example.com"));
  const std::string expected = encoded(plain);

  // Where a header has a compact form it is listed too, such as "f" beside From and "l" beside
  // Content-Length, because a filter on the long names alone would let the short ones through. The
  // last two names are accepted with ordinary values; here the value is the reason they are
  // dropped.
  const std::pair<const char*, const char*> dropped[] = {
      {"From", "<sip:mallory@evil.example.com>;tag=1"},
      {"f", "<sip:mallory@evil.example.com>;tag=1"},
      {"To", "<sip:mallory@evil.example.com>"},
      {"Call-ID", "evil"},
      {"i", "evil"},
      {"CSeq", "99 INVITE"},
      {"Via", "SIP/2.0/UDP evil.example.com;branch=z9hG4bKevil"},
      {"v", "SIP/2.0/UDP evil.example.com;branch=z9hG4bKevil"},
      {"Record-Route", "<sip:evil.example.com;lr>"},
      {"Route", "<sip:evil.example.com;lr>"},
      {"Contact", "<sip:mallory@evil.example.com>"},
      {"m", "<sip:mallory@evil.example.com>"},
      {"Max-Forwards", "1"},
      {"Content-Length", "1000"},
      {"l", "1000"},
      {"Content-Type", "application/sdp"},
      {"Allow", "MESSAGE"},
      {"Supported", "100rel"},
      {"k", "100rel"},
      {"Require", "100rel"},
      {"Accept", "text/html"},
      {"Accept-Encoding", "gzip"},
      {"Accept-Language", "fr"},
      {"Accept-Contact", "*;audio"},
      {"User-Agent", "theirs"},
      {"P-Asserted-Identity", "<sip:ceo@example.com>"},
      {"P-Preferred-Identity", "<sip:ceo@example.com>"},
      {"Authorization", "Digest username=\"alice\""},
      {"Proxy-Authorization", "Digest username=\"alice\""},
      {"Proxy-Require", "sec-agree"},
      {"Allow-Events", "dialog"},
      {"a", "*;audio"},
      {"e", "gzip"},
      {"Content-Language", "fr"},
      {"MIME-Version", "1.0"},
      // Line breaks would add headers of the peer's choosing.
      {"Subject", "hi\r\nVia: SIP/2.0/UDP evil.example.com"},
      {"X-Brisol-Service", "camp-on\r\nContact: <sip:mallory@evil.example.com>"},
  };
  for (const auto& header : dropped) {
    SipMessage merged = ours();
    merged.mergeUri(withHeaders({header}));
    // Comparing the whole encoded text catches a header that was added, one that was replaced and
    // one that was lost, without naming which.
    EXPECT_EQ(encoded(merged), expected) << header.first;
  }

  SipMessage merged = ours();
  // Accepted and refused headers come in one URI: the refused ones must be skipped one by one,
  // without ending the merge or taking their neighbours with them.
  merged.mergeUri(withHeaders({{"Brisol-ACD-Support", "<sip:queue@example.com>"},
                               {"X-Brisol-Service", "attendant"},
                               {"Diversion", "<sip:d@example.com>;reason=no-answer"},
                               {"History-Info", "<sip:h@example.com>;index=1"},
                               {"Replaces", "c1;to-tag=t;from-tag=f"},
                               {"Call-ID", "evil"},
                               {"Contact", "<sip:mallory@evil.example.com>"}}));
  EXPECT_EQ(merged.header(ExtensionHeader("Brisol-ACD-Support")).front().value(), Data("<sip:queue@example.com>"));
  EXPECT_EQ(merged.header(ExtensionHeader("X-Brisol-Service")).front().value(), Data("attendant"));
  // Comparing the written header, not just its address, shows that the reason parameter arrived
  // with it.
  EXPECT_EQ(Data::from(merged.header(h_Diversions).front()), Data("<sip:d@example.com>;reason=no-answer"));
  EXPECT_EQ(Data::from(merged.header(h_HistoryInfos).front()), Data("<sip:h@example.com>;index=1"));
  EXPECT_EQ(merged.header(h_Replaces).param(p_fromTag), Data("f"));
  // This is the value in kCallId, so "evil" has neither replaced it nor been added to it.
  EXPECT_EQ(merged.header(h_CallId).value(), Data("3848276298220188511@client.example.com"));
  // Contact may occur several times, so checking the first one would not do: a second entry behind
  // it would also be wrong, and the size rules that out.
  ASSERT_EQ(merged.header(h_Contacts).size(), 1u);
  EXPECT_EQ(merged.header(h_Contacts).front().uri().host(), Data("client.example.com"));
}

TEST(SipMessage, ResponsesAndFragments) {
  // parseFragment() does not ask for the mandatory headers; parse() would refuse this text for
  // want of Via, From, To, Call-ID and CSeq.
  const SipMessage frag = SipMessage::parseFragment(Data("SIP/2.0 180 Ringing\r\n"));
  EXPECT_EQ(frag.header(h_StatusLine).responseCode(), 180);
  std::ostringstream out;
  // Writes just what the fragment holds, with no blank line and no Content-Length after the status
  // line.
  frag.encodeSipFrag(out);
  EXPECT_EQ(out.str(), "SIP/2.0 180 Ringing\r\n");
  const SipMessage headersOnly = SipMessage::parseFragment(Data("Subject: x\r\n"));
  // With no start line a fragment is neither a request nor a response, so code must not take "not
  // a request" to mean "a response".
  EXPECT_FALSE(headersOnly.isRequest());
  EXPECT_FALSE(headersOnly.isResponse());
  EXPECT_EQ(headersOnly.header(h_Subject).value(), Data("x"));
}

}  // namespace
}  // namespace resip
