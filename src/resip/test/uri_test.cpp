/*
 * Tests reading, writing, comparing and ordering of Uri, and reading and writing of NameAddr. Most
 * tests walk a table: a text is parsed, then its parts or its rewritten form are checked against
 * the row, with the input printed on failure. Several tests parse the written form again, which
 * shows that writing loses nothing the parser can see. The rejection tests expect a ParseException
 * from the constructor itself.
 */
#include <gtest/gtest.h>

#include <map>

#include "resip/name_addr.h"
#include "resip/parse_exception.h"
#include "resip/sip_message.h"
#include "resip/uri.h"

namespace resip {
namespace {

TEST(Uri, TakesSipUrisApart) {
  // One URI with every optional part. %69 is 'i', so the user reads "alice", while the host keeps
  // the case it was written in. x-recording has no '=', so it exists but its value is empty.
  const Uri uri("sips:al%69ce:secret@Example.COM:5061;transport=TCP;lr;x-recording?Subject=hi%20there");
  EXPECT_EQ(uri.scheme(), Data("sips"));
  EXPECT_EQ(uri.user(), Data("alice"));
  EXPECT_EQ(uri.password(), Data("secret"));
  EXPECT_EQ(uri.host(), Data("Example.COM"));
  EXPECT_EQ(uri.port(), 5061);
  EXPECT_EQ(uri.param(p_transport), Data("TCP"));
  EXPECT_TRUE(uri.exists(p_lr));
  EXPECT_TRUE(uri.exists(ExtensionParameter("x-recording")));
  EXPECT_EQ(uri.param(ExtensionParameter("x-recording")), Data());
  ASSERT_TRUE(uri.hasEmbedded());
  EXPECT_EQ(uri.embedded().header(h_Subject).value(), Data("hi there"));
  // The address of record leaves out the password, the parameters and the headers, but keeps an
  // explicit port.
  EXPECT_EQ(uri.getAor(), Data("alice@Example.COM:5061"));
  EXPECT_EQ(uri.getAorNoPort(), Data("alice@Example.COM"));
  EXPECT_EQ(Data::from(uri.getAorAsUri()), Data("sips:alice@Example.COM:5061"));
}

TEST(Uri, WritesWhatItReadsEscapingOnlyWhatMustBe) {
  // Each pair is the input and the text expected back. %61 is 'a', which needs no escape and comes
  // back bare; %20 and %40 are a blank and '@', which would break the user part and stay escaped.
  // Hex digits come back in upper case, so %3f turns into %3F.
  const std::pair<const char*, const char*> cases[] = {
      {"sip:alice@example.com", "sip:alice@example.com"},
      {"sip:%61lice@example.com", "sip:alice@example.com"},
      {"sip:a%20b%40c@example.com", "sip:a%20b%40c@example.com"},
      // Written bare, the '?' would start embedded headers: "sip:a?b@example.com" is host "a".
      {"sip:a%3Fb@example.com", "sip:a%3Fb@example.com"},
      {"sip:a%3fb:pw@example.com?Subject=x", "sip:a%3Fb:pw@example.com?Subject=x"},
      {"sip:a?b@example.com", "sip:a%3Fb@example.com"},
      {"sip:a?b@example.com?Subject=x", "sip:a%3Fb@example.com?Subject=x"},
      {"sip:+1-212-555-1212;phone-context=x@gw.example.com;user=phone", "sip:+1-212-555-1212;phone-context=x@gw.example.com;user=phone"},
      {"sip:[2001:db8::10]:5070;transport=TLS", "sip:[2001:db8::10]:5070;transport=TLS"},
      {"sip:user@[::ffff:192.0.2.1]", "sip:user@[::ffff:192.0.2.1]"},
      {"tel:+358-555-1234567;postd=pp22", "tel:+358-555-1234567;postd=pp22"},
      {"http://www.example.com/ring.wav", "http://www.example.com/ring.wav"},
      {"urn:service:sos", "urn:service:sos"},
      {"SIP:host.example.com", "sip:host.example.com"},
      // Parameter values are read unescaped and escaped only where the grammar needs it.
      {"sip:h;x=%61b%3b;y=%5B1%5D:2", "sip:h;x=ab%3B;y=[1]:2"},
  };
  for (const auto& [in, out] : cases) {
    const Uri uri(in);
    EXPECT_EQ(Data::from(uri), Data(out)) << in;
    const Uri reread(Data::from(uri));
    // Equality ignores the case of the host, so the host is compared once more below, byte for
    // byte.
    EXPECT_EQ(reread, uri) << in;
    EXPECT_EQ(reread.user(), uri.user()) << in;
    EXPECT_EQ(reread.host(), uri.host()) << in;
  }
  // Callers see decoded text: the escapes exist only in the written form.
  EXPECT_EQ(Uri("sip:a%3Fb@example.com").user(), Data("a?b"));
  EXPECT_EQ(Uri("sip:h;x=a%3Bb%3Dc").param(ExtensionParameter("x")), Data("a;b=c"));
}

// RFC 3261 allows '?' in a user part and neither '@' nor a header without
// '=' after it, so the first '@' ends the user part wherever a '?' stands.
TEST(Uri, AQuestionMarkBeforeTheAtIsPartOfTheUser) {
  struct Case {
    const char* text;
    const char* user;
    const char* host;
    const char* subject;  // null: no embedded headers
  };
  const Case cases[] = {
      {"sip:a?b@example.com", "a?b", "example.com", nullptr},
      {"sip:a?b=c@example.com;transport=tcp?Subject=x", "a?b=c", "example.com", "x"},
      {"sips:?@example.com", "?", "example.com", nullptr},
      {"sip:example.com?Subject=x", "", "example.com", "x"},
      {"sip:bob@example.com?Subject=a%40b", "bob", "example.com", "a@b"},
      {"sip:bob@example.com?Subject=a@b", "bob", "example.com", "a@b"},
      // Without a user part a header value may not hold a bare '@': the
      // grammar reads only a user part here.
      {"sip:example.com?Subject=a@b", "example.com?Subject=a", "b", nullptr},
  };
  for (const auto& c : cases) {
    const Uri uri{Data(c.text)};
    EXPECT_EQ(uri.user(), Data(c.user)) << c.text;
    EXPECT_EQ(uri.host(), Data(c.host)) << c.text;
    // Stops the test on a mismatch, so the header below is read only when there are headers.
    ASSERT_EQ(uri.hasEmbedded(), c.subject != nullptr) << c.text;
    if (c.subject) {
      EXPECT_EQ(uri.embedded().header(h_Subject).value(), Data(c.subject)) << c.text;
    }
  }
}

TEST(Uri, RejectsWhatTheGrammarDoesNot) {
  // The inputs fail at different steps: no scheme or no colon after it, an empty user or host, an
  // unclosed '[', a port above 65535, a letter that no telephone number holds ('q'), an empty
  // opaque part, and white space in several places.
  for (const char* bad : {"", "alice@example.com", "sip:", "sip:@example.com", "sip:alice@", "sip:[2001:db8::10",
                          "sip:host:99999", "sip:host:x", "sip:ho st", "sip:host;", "tel:", "tel:12ab#q", "1sip:host",
                          "urn:", "sip:a b@example.com", "sip:a@example.com ;lr", "sip:a@example.com;transport=tcp ?",
                          "sip:a@example.com;x=\t1", "tel:+1 ;ext=2"}) {
    EXPECT_THROW(Uri{Data(bad)}, ParseException) << bad;
  }
}

TEST(Uri, ComparesAsRfc3261Says) {
  EXPECT_EQ(Uri("sip:alice@EXAMPLE.com"), Uri("sip:alice@example.com"));
  // The user part is compared with regard to case, unlike the host.
  EXPECT_FALSE(Uri("sip:Alice@example.com") == Uri("sip:alice@example.com"));
  // An absent port is not the same as the default port written out.
  EXPECT_FALSE(Uri("sip:alice@example.com") == Uri("sip:alice@example.com:5060"));
  // transport counts even when only one side has it. An unknown parameter such as foo counts only
  // when both sides have it, so the next line holds and the one after it does not.
  EXPECT_FALSE(Uri("sip:alice@example.com;transport=tcp") == Uri("sip:alice@example.com"));
  EXPECT_EQ(Uri("sip:alice@example.com;transport=tcp;foo=1"), Uri("sip:alice@example.com;TRANSPORT=TCP"));
  EXPECT_FALSE(Uri("sip:alice@example.com;foo=1") == Uri("sip:alice@example.com;foo=2"));

  std::map<Uri, int> byUri;
  byUri[Uri("sip:b@example.com")] = 1;
  byUri[Uri("sip:a@example.com")] = 2;
  byUri[Uri("sip:a@EXAMPLE.com")] = 3;
  EXPECT_EQ(byUri.size(), 2u);
  EXPECT_EQ(byUri.begin()->second, 3);
}

// The order maps and sets of URIs keep: each field decides when the ones
// before it are equal, the host whatever its case, the parameters last.
TEST(Uri, OrdersFieldByFieldWithTheHostInAnyCase) {
  // Rows put a later field in conflict with an earlier one where they can: in the first, "zed" is
  // after "alice", but "sip" before "sips" has already decided.
  const struct {
    const char* a;
    const char* b;
    bool less;  // a before b; otherwise neither comes first
  } cases[] = {
      {"sip:zed@a.example.com", "sips:alice@a.example.com", true},
      {"sip:zed@A.example.com", "sip:alice@b.example.com", true},
      {"sip:alice@Example.COM", "sip:alice@example.com", false},
      {"sip:alice@example.com", "sip:bob@example.com", true},
      {"sip:bob@example.com", "sip:bob@example.com:5061", true},
      {"sip:bob:a@example.com", "sip:bob:b@example.com", true},
      {"sip:bob@example.com", "sip:bob@example.com;transport=tcp", true},
      {"sip:bob@example.com;transport=tcp", "sip:bob@example.com;transport=udp", true},
      {"sip:bob@example.com;transport=tcp", "sip:bob@example.com;transport=tcp", false},
      // Host letters sort as lower case: "_" (0x5F) is after "B" but before "b".
      {"sip:bob@_x.example.com", "sip:bob@B.example.com", true},
  };
  for (const auto& c : cases) {
    const Uri a{Data(c.a)};
    const Uri b{Data(c.b)};
    EXPECT_EQ(a < b, c.less) << c.a << " < " << c.b;
    // Holds for both kinds of row: where a comes first the order must not also run backwards, and
    // where neither comes first both directions must be false.
    EXPECT_FALSE(b < a) << c.b << " < " << c.a;
  }
  // Stores 50 users under one spelling of the host and looks them up under another. A map finds
  // keys by operator< alone, so this fails if the host's case reaches the order.
  std::map<Uri, int> members;
  for (int n = 0; n < 50; ++n) members[Uri(Data("sip:u" + std::to_string(n) + "@Example.com"))] = n;
  for (int n = 0; n < 50; ++n) {
    const auto found = members.find(Uri(Data("sip:u" + std::to_string(n) + "@example.COM")));
    ASSERT_NE(found, members.end()) << n;
    EXPECT_EQ(found->second, n);
  }
}

TEST(Uri, FromTelMakesAPhoneUserOnTheHostUri) {
  // The number and its ext parameter together become the user part, host and port come from the
  // second URI, and user=phone is added. The ';' and '=' need no escape in a user part, so they
  // are written bare.
  const Uri sip = Uri::fromTel(Uri("tel:+4930123;ext=7"), Uri("sip:pbx.example.com:5070"));
  EXPECT_EQ(Data::from(sip), Data("sip:+4930123;ext=7@pbx.example.com:5070;user=phone"));
  EXPECT_EQ(sip.param(p_user), Data("phone"));
}

TEST(Uri, EmbeddedHeadersAreUnescapedAndWrittenBackEscaped) {
  // Unescaping gives the Replaces value "abc@host;to-tag=1;from-tag=2", which the header's own
  // parser then splits into a value and parameters.
  Uri referTo("sip:bob@example.com?Replaces=abc%40host%3Bto-tag%3D1%3Bfrom-tag%3D2&Brisol-ACD-Support=%3Csip:q@x%3E");
  const SipMessage& headers = referTo.embedded();
  EXPECT_EQ(headers.header(h_Replaces).value(), Data("abc@host"));
  EXPECT_EQ(headers.header(h_Replaces).param(p_toTag), Data("1"));
  EXPECT_EQ(headers.header(ExtensionHeader("Brisol-ACD-Support")).front().value(), Data("<sip:q@x>"));
  // By now embedded() has turned the header text into a message, so the copy must carry that
  // message and not just the text.
  Uri copy(referTo);
  EXPECT_EQ(copy.embedded().header(h_Replaces).param(p_fromTag), Data("2"));
  const Uri reread(Data::from(copy));
  EXPECT_EQ(reread.embedded().header(h_Replaces).value(), Data("abc@host"));
  // The lower-case name finds the same extension header.
  EXPECT_EQ(reread.embedded().header(ExtensionHeader("brisol-acd-support")).front().value(), Data("<sip:q@x>"));
}

TEST(NameAddr, ReadsDisplayNamesInEveryForm) {
  // uri is the address written on its own, and written is the whole NameAddr, which may differ
  // from text in quoting, brackets and blanks.
  struct Case {
    const char* text;
    const char* displayName;
    const char* uri;
    const char* written;
  };
  const Case cases[] = {
      {"\"Alice \\\"A\\\" Smith\" <sip:alice@example.com>;tag=1", "Alice \"A\" Smith", "sip:alice@example.com",
       "\"Alice \\\"A\\\" Smith\" <sip:alice@example.com>;tag=1"},
      {"Bob  Jones <sip:bob@example.com>", "Bob  Jones", "sip:bob@example.com", "\"Bob  Jones\" <sip:bob@example.com>"},
      {"<sip:carol@example.com;transport=tcp>;expires=60", "", "sip:carol@example.com;transport=tcp",
       "<sip:carol@example.com;transport=tcp>;expires=60"},
      {"sip:dave@example.com;tag=x", "", "sip:dave@example.com", "<sip:dave@example.com>;tag=x"},
      {"\"J\xc3\xbcrgen\"<tel:+49301234>", "J\xc3\xbcrgen", "tel:+49301234", "\"J\xc3\xbcrgen\" <tel:+49301234>"},
      {"  \"\" <sip:e@example.com>  ", "", "sip:e@example.com", "<sip:e@example.com>"},
      {"<name:John_Smith>", "", "name:John_Smith", "<name:John_Smith>"},
      {"\"Conference\" <sip:conf@example.com>;isfocus", "Conference", "sip:conf@example.com",
       "\"Conference\" <sip:conf@example.com>;isfocus"},
      {"sip:a?b@example.com;tag=x", "", "sip:a%3Fb@example.com", "<sip:a%3Fb@example.com>;tag=x"},
      // Text from a URI's headers or the program's own may hold line breaks:
      // read as they are written, as blanks.
      {"\"Al\r\nice\\\n\" <sip:a@b>", "Al  ice ", "sip:a@b", "\"Al  ice \" <sip:a@b>"},
      {"Bob\rJones <sip:b@c>", "Bob Jones", "sip:b@c", "\"Bob Jones\" <sip:b@c>"},
  };
  for (const auto& c : cases) {
    const NameAddr na(c.text);
    EXPECT_EQ(na.displayName(), Data(c.displayName)) << c.text;
    EXPECT_EQ(Data::from(na.uri()), Data(c.uri)) << c.text;
    EXPECT_EQ(Data::from(na), Data(c.written)) << c.text;
  }
  EXPECT_TRUE(NameAddr("<sip:x@y>;isfocus").exists(p_isFocus));
  // Blanks around the '*' do not matter.
  EXPECT_TRUE(NameAddr(" * ").isAllContacts());
}

TEST(NameAddr, RejectsBrokenAddresses) {
  // A quoted name must be followed by '<', the brackets must close with nothing but parameters
  // after them, and a URI with headers needs brackets.
  for (const char* bad : {"", "\"unterminated <sip:a@b>", "\"Name\" sip:a@b", "<sip:a@b", "<sip:a@b> junk",
                          "Name <>", "<sip:a@b>;", "<sip:a@[::1>", "sip:a@b?Subject=x",
                          // Written back as <sip:bob@example.com;transport=tcp>, it would lose the blanks.
                          "<sip:bob@example.com;transport=tcp    ?    >"}) {
    EXPECT_THROW(NameAddr{Data(bad)}, ParseException) << bad;
  }
}

}  // namespace
}  // namespace resip
