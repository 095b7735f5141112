/*
 * Builds remote identities from parsed SIP messages, from plain texts and from a URI, and checks
 * what they answer. The message tests follow the choice of header, the handling of privacy and
 * what a later message may change. The comparison tests then treat equality and ordering as two
 * different relations: equality is loose enough to match a number-only identity with a fuller one,
 * while the ordering must stay strict so that identities can be keys of a std::map.
 */
#include "engine/contact/remote_id.h"

#include <map>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "resip/sip_message.h"

namespace {

// The tag is appended to the given From value, so pass a name and address without header
// parameters of their own. Extra headers follow in the order given, which matters where a header
// is repeated, as with the two Privacy lines.
resip::SipMessage request(std::initializer_list<const char*> headers, const char* from) {
  std::string text = "INVITE sip:me@example.com SIP/2.0\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\nTo: <sip:me@example.com>\r\n"
                     "Call-ID: c\r\nCSeq: 1 INVITE\r\nFrom: ";
  text += std::string(from) + ";tag=1\r\n";
  for (const char* header : headers) text += std::string(header) + "\r\n";
  return resip::SipMessage::parse(resip::Data(text + "\r\n"));
}

TEST(RemoteId, ReadsIdentityHeadersAsTheRulesSay) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> headers;
    const char* from;
    const wchar_t* number;
    const wchar_t* address;
    const wchar_t* displayName;
    bool asserted;
    bool anonymous;
  };
  // An asserted identity takes the place of From as a whole: where P-Asserted-Identity has no
  // display name, the result has none either, even though From offers one. A list with a tel and a
  // sip entry fills number and address from one entry each.
  const Case cases[] = {
      {"display name and SIP URI", {}, "\"Bob Smith\" <sip:bob@example.com:5070>", L"", L"bob@example.com",
       L"Bob Smith", false, false},
      {"user=phone", {}, "<sip:+4930123@gw.example.com;user=phone>", L"+4930123", L"+4930123@gw.example.com", L"",
       false, false},
      {"tel URI: a number, no address", {}, "<tel:+4930123>", L"+4930123", L"", L"", false, false},
      {"UTF-8 display name", {}, "\"J\xc3\xbcrgen\" <sip:j@example.com>", L"", L"j@example.com", L"J\u00fcrgen",
       false, false},
      {"Privacy other than none", {"Privacy: id"}, "<sip:bob@example.com>", L"", L"bob@example.com", L"", false, true},
      {"Privacy none only", {"Privacy: none"}, "<sip:bob@example.com>", L"", L"bob@example.com", L"", false, false},
      {"Privacy none then user", {"Privacy: none", "Privacy: user"}, "<sip:bob@example.com>", L"", L"bob@example.com",
       L"", false, true},
      {"Privacy NONE in capitals", {"Privacy: NONE"}, "<sip:bob@example.com>", L"", L"bob@example.com", L"", false,
       false},
      {"P-Asserted-Identity tel then sip replaces From",
       {"P-Asserted-Identity: <tel:+4930999>, \"Carol\" <sip:carol@example.com>"},
       "\"Bob\" <sip:bob@example.com>", L"+4930999", L"carol@example.com", L"Carol", true, false},
      {"unreadable P-Asserted-Identity: From, not asserted", {"P-Asserted-Identity: <sip:carol@example.com"},
       "\"Bob\" <sip:bob@example.com>", L"", L"bob@example.com", L"Bob", false, false},
      {"Diversion leaves the identity to From", {"Diversion: <sip:dave@example.com>;reason=no-answer;counter=1"},
       "\"Bob\" <sip:bob@example.com>", L"", L"bob@example.com", L"Bob", false, false},
      {"Diversion leaves the identity to P-Asserted-Identity",
       {"Diversion: <tel:+4930111>;reason=unconditional", "P-Asserted-Identity: <sip:carol@example.com>"},
       "\"Bob\" <sip:bob@example.com>", L"", L"carol@example.com", L"", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const mdl::RemoteId id(request(c.headers, c.from));
    // Number and address are independent: a tel URI gives a number alone, a plain SIP URI an
    // address alone, and user=phone gives both, the address without the URI's port or parameters.
    EXPECT_EQ(id.GetPhoneNumber(), c.number);
    EXPECT_EQ(id.GetAddress(), c.address);
    EXPECT_EQ(id.GetDisplayName(), c.displayName);
    EXPECT_EQ(id.IsAsserted(), c.asserted);
    EXPECT_EQ(id.IsAnonymous(), c.anonymous);
  }
}

TEST(RemoteId, KeepsTheNameAddressWithoutItsHeaderParameters) {
  const mdl::RemoteId id(request({}, "\"Bob\" <sip:bob@example.com;transport=tcp>"));
  // The tag that request() appended is a parameter of the header and is dropped. The transport
  // sits inside the angle brackets, belongs to the URI and stays.
  EXPECT_EQ(resip::Data::from(id.GetNameAddr()), resip::Data("\"Bob\" <sip:bob@example.com;transport=tcp>"));
  EXPECT_EQ(id.ToString(), L"Bob");
}

TEST(RemoteId, AnAssertedIdentityIsNoLongerUpdated) {
  mdl::RemoteId id(request({"P-Asserted-Identity: <sip:carol@example.com>"}, "<sip:bob@example.com>"));
  // The first message asserted its identity, so a later From must not replace it, nor fill in the
  // display name that was left empty.
  id.UpdateFromMessage(request({}, "\"Mallory\" <sip:mallory@example.com>"));
  EXPECT_EQ(id.GetAddress(), L"carol@example.com");
  EXPECT_EQ(id.GetDisplayName(), L"");
}

TEST(RemoteId, AResponseIsReadFromItsTo) {
  // In a response the From is our own side, which sent the request, so the remote party stands in
  // To.
  const mdl::RemoteId id(resip::SipMessage::parse(resip::Data(
      "SIP/2.0 200 OK\r\nVia: SIP/2.0/TCP h;branch=z9hG4bK1\r\nTo: \"Dave\" <sip:dave@example.com>;tag=2\r\n"
      "From: <sip:me@example.com>;tag=1\r\nCall-ID: c\r\nCSeq: 1 INVITE\r\n\r\n")));
  EXPECT_EQ(id.GetAddress(), L"dave@example.com");
}

TEST(RemoteId, AnIdentityWithoutNumberAndAddressIsRefused) {
  // A SIP URI without a user part yields neither a number nor an address, which construction from
  // a message refuses.
  EXPECT_THROW(mdl::RemoteId(request({}, "<sip:example.com>")), std::invalid_argument);
  try {
    mdl::RemoteId{request({}, "<http://example.com/>")};
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "RemoteId::RemoteId, phone number and id address empty!");
  }
  // An earlier message already gave an address: a later one without keeps it.
  mdl::RemoteId id(request({}, "<sip:bob@example.com>"));
  EXPECT_NO_THROW(id.UpdateFromMessage(request({}, "<sip:example.com>")));
  EXPECT_EQ(id.GetAddress(), L"bob@example.com");

  const mdl::RemoteId empty;
  EXPECT_EQ(empty.ToString(), L"<error>");
  // Copy construction applies the same check as construction from a message, so an empty identity
  // cannot be copied. Assignment does not check, and it clears the number that was there.
  EXPECT_THROW(mdl::RemoteId{empty}, std::invalid_argument);
  mdl::RemoteId assigned(L"1", L"", L"", L"", false);
  EXPECT_NO_THROW(assigned = empty);
  EXPECT_EQ(assigned.GetPhoneNumber(), L"");
}

TEST(RemoteId, ComparesByNumberThenAddressAndServesAsAMapKey) {
  const mdl::RemoteId numberOnly(L"100", L"", L"", L"", false);
  const mdl::RemoteId numberAndAddress(L"100", L"a@example.com", L"A", L"", false);
  const mdl::RemoteId addressOnly(L"", L"a@example.com", L"", L"", false);
  const mdl::RemoteId other(L"200", L"b@example.com", L"", L"", false);
  // Equality is not transitive here: both partial identities equal the full one, by number and by
  // address, yet differ from each other. Code that groups identities must not rely on it.
  EXPECT_EQ(numberOnly, numberAndAddress);
  EXPECT_EQ(addressOnly, numberAndAddress);
  EXPECT_NE(numberOnly, addressOnly);
  // IsIdenticalTo is the stricter test and tells apart two identities that == takes as the same.
  EXPECT_FALSE(numberAndAddress.IsIdenticalTo(numberOnly));
  EXPECT_TRUE(numberAndAddress.IsIdenticalTo(mdl::RemoteId(numberAndAddress)));
  EXPECT_TRUE(numberOnly < other);
  EXPECT_FALSE(other < numberOnly);

  std::map<mdl::RemoteId, int> byId;
  byId[other] = 1;
  byId[numberOnly] = 2;
  byId[addressOnly] = 3;
  byId[mdl::RemoteId(other)] = 4;
  // Four writes leave three keys, because the copy of the 200 identity finds the existing entry
  // and overwrites 1 with 4.
  EXPECT_EQ(byId.size(), 3u);
  EXPECT_EQ(byId[other], 4);
  EXPECT_FALSE(addressOnly < addressOnly);
  // Exactly one of the two directions holds, so a number and a bare address are ordered and never
  // fall on the same key.
  EXPECT_NE(numberOnly < addressOnly, addressOnly < numberOnly);
}

// std::map needs a strict weak ordering: irreflexive, transitive, and
// transitive in equivalence, over identities that mix numbers and addresses.
TEST(RemoteId, OrderingIsAStrictWeakOrderingOverMixedIdentities) {
  const std::vector<mdl::RemoteId> ids = {
      {L"1", L"z@x", L"", L"", false}, {L"2", L"", L"", L"", false},  {L"3", L"a@x", L"", L"", false},
      {L"", L"m@x", L"", L"", false},  {L"1", L"", L"", L"", false},  {L"", L"a@x", L"", L"", false},
      {L"2", L"m@x", L"", L"", false}, {L"", L"z@x", L"", L"", false}, {L"3", L"a@x", L"Copy", L"", false},
  };
  // This is the sense in which std::map takes two keys as one: neither sorts before the other. It
  // does not use ==.
  const auto equivalent = [](const mdl::RemoteId& a, const mdl::RemoteId& b) { return !(a < b) && !(b < a); };
  for (const auto& a : ids) {
    EXPECT_FALSE(a < a) << a.ToString();
    for (const auto& b : ids) {
      // The three loops try each triple of the nine identities, 729 in all, so a cycle through
      // mixed identities cannot hide.
      EXPECT_FALSE(a < b && b < a) << a.ToString() << " " << b.ToString();
      for (const auto& c : ids) {
        if (a < b && b < c) {
          EXPECT_TRUE(a < c) << a.ToString() << " < " << b.ToString() << " < " << c.ToString();
        }
        if (equivalent(a, b) && equivalent(b, c)) {
          EXPECT_TRUE(equivalent(a, c));
        }
      }
    }
  }
  // The cycle the rules "numbers if both have one, else addresses if both
  // have one" gave: {1, z@x} < {2} < {3, a@x} < {m@x} < {1, z@x}.
  EXPECT_TRUE(ids[0] < ids[1]);
  EXPECT_TRUE(ids[1] < ids[2]);
  // An identity with a number sorts before one without, whatever their addresses are. This step
  // breaks the cycle, since the address a@x no longer decides against m@x.
  EXPECT_TRUE(ids[2] < ids[3]);
  EXPECT_FALSE(ids[3] < ids[0]);

  std::map<mdl::RemoteId, int> byId;
  for (std::size_t i = 0; i < ids.size(); ++i) byId[mdl::RemoteId(ids[i])] = static_cast<int>(i);
  // Equal numbers, and among number-less identities equal addresses, are one key.
  EXPECT_EQ(byId.size(), 6u);
  EXPECT_EQ(byId.at(ids[4]), 4);  // {1} took the place of {1, z@x}
  // The entry with the display name Copy has the same number 3 and was written last, as index 8.
  EXPECT_EQ(byId.at(ids[2]), 8);
}

TEST(RemoteId, FromTextsIsAssertedAndFromAUriIsNot) {
  const mdl::RemoteId server(L"+4930", L"x@example.com", L"Server Party", L"tel:+4930", true);
  EXPECT_TRUE(server.IsAsserted());
  EXPECT_TRUE(server.IsAnonymous());
  EXPECT_EQ(server.GetDialUri(), L"tel:+4930");
  // A copy does not take the dial URI along, so read it from the original object.
  EXPECT_EQ(mdl::RemoteId(server).GetDialUri(), L"");
  const mdl::RemoteId fromUri(resip::Uri("sip:eve@example.com"), L"\u00c9ve");
  EXPECT_FALSE(fromUri.IsAsserted());
  // The wide display name is held as UTF-8 in the name address, so the accented letter becomes two
  // bytes.
  EXPECT_EQ(fromUri.GetNameAddr().displayName(), resip::Data("\xc3\x89ve"));
  EXPECT_EQ(fromUri.GetNumberOrAddress(), L"eve@example.com");
}

}  // namespace
