/*
 * Checks that PidfContents turns presence XML into an entity, tuples, devices and at most one
 * person, and that it writes such a model back as XML. Reading tests pass a document through
 * Received and call GetPresence before they look at tuples or devices, because that call does the
 * parse and raises its errors. Writing tests fill a body through its setters, AddTuple, AddDevice
 * and ResetPresence, then compare the text from Sent. The last tests join both directions: a round
 * trip, a model taken out of its body, and a received body that is sent on with and without a
 * change.
 */
#include "sip_manager/bodies/pidf_contents.h"

#include "body_test_util.h"
#include "resip/parse_exception.h"
#include "sip_manager/bodies/presence_namespaces.h"

namespace {

using bodytest::Received;
using bodytest::Sent;
using mdl::PidfContents;
using mdl::PidfPresence;
using mdl::PidfTuple;

// Compares URIs by their encoded text, so a failed expectation prints a readable address.
std::string Uri(const resip::Uri& uri) { return resip::Data::from(uri).str(); }

// RFC 4480, section 3 (with the RFC 3863 tuples it builds on).
const char kRpidExample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf"
     xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model"
     xmlns:rpid="urn:ietf:params:xml:ns:pidf:rpid"
     xmlns:c="urn:ietf:params:xml:ns:pidf:cipid"
     entity="pres:someone@example.com">
  <tuple id="bs35r9">
    <status>
      <basic>open</basic>
    </status>
    <dm:deviceID>urn:device:0003ba4811e3</dm:deviceID>
    <rpid:relationship><rpid:self/></rpid:relationship>
    <rpid:service-class><rpid:electronic/></rpid:service-class>
    <contact priority="0.8">im:someone@mobile.example.net</contact>
    <note xml:lang="en">Don't Disturb Please!</note>
    <note xml:lang="fr">Ne derangez pas, s'il vous plait</note>
    <timestamp>2005-10-27T16:49:29Z</timestamp>
  </tuple>
  <tuple id="ty4658">
    <status>
      <basic>closed</basic>
    </status>
    <rpid:relationship><rpid:assistant/></rpid:relationship>
    <contact priority="1.0">mailto:secretary@example.com</contact>
  </tuple>
  <note>I'll be in Tokyo next week</note>
  <dm:device id="pc147">
    <rpid:user-input idle-threshold="600" last-input="2004-10-21T13:20:00.000-05:00">idle</rpid:user-input>
    <dm:deviceID>urn:device:0003ba4811e3</dm:deviceID>
    <dm:note>PC</dm:note>
  </dm:device>
  <dm:person id="p1">
    <rpid:activities from="2005-05-30T12:00:00+05:00" until="2005-05-30T17:00:00+05:00">
      <rpid:note>Far away</rpid:note>
      <rpid:away/>
    </rpid:activities>
    <rpid:class>calendar</rpid:class>
    <rpid:mood>
      <rpid:angry/>
      <rpid:other>brooding</rpid:other>
    </rpid:mood>
    <rpid:sphere>bowling league</rpid:sphere>
    <c:card>http://example.com/~someone/card.vcd</c:card>
    <c:icon>http://example.com/~someone/icon.gif</c:icon>
    <dm:note>Scoring 120</dm:note>
    <dm:timestamp>2005-05-30T16:09:44+05:00</dm:timestamp>
  </dm:person>
</presence>)";

// RFC 3863, section 6: tuples only, with a status extension of another
// namespace, notes and time stamps the program does not read.
const char kPidfExample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf"
    xmlns:im="urn:ietf:params:xml:ns:pidf:im"
    xmlns:myex="http://id.example.com/presence/"
    entity="pres:someone@example.com">
  <tuple id="bs35r9">
    <status>
      <basic>open</basic>
      <im:im>busy</im:im>
      <myex:location>home</myex:location>
    </status>
    <contact priority="0.8">im:someone@mobilecarrier.net</contact>
    <note xml:lang="en">Don't Disturb Please!</note>
    <note xml:lang="fr">Ne derangez pas, s'il vous plait</note>
    <timestamp>2001-10-27T16:49:29Z</timestamp>
  </tuple>
  <tuple id="eg92n8">
    <status>
      <basic>open</basic>
    </status>
    <contact priority="1.0">mailto:someone@example.com</contact>
  </tuple>
  <note>I'll be in Tokyo next week</note>
</presence>)";

// Wraps person in a complete document that declares the prefixes the tests use. The text is
// inserted raw, so it must be escaped already, and it may even close the person element and open
// another, as PersonEdgeCases does; the closing tag added here then ends the last one opened.
std::string WithPerson(const std::string& person, const std::string& extra = "") {
  return std::string(
             "<presence xmlns='urn:ietf:params:xml:ns:pidf' xmlns:dm='urn:ietf:params:xml:ns:pidf:data-model'"
             " xmlns:rpid='urn:ietf:params:xml:ns:pidf:rpid' xmlns:caps='urn:ietf:params:xml:ns:pidf:caps'"
             " xmlns:vx='") +
         "urn:brisol:params:xml:ns:pidf:vozerudiv' entity='sip:ann@example.com'>" + extra + "<dm:person id='p'>" +
         person + "</dm:person></presence>";
}

// Turns a missing person into an exception, so a test fails with a message instead of
// dereferencing null. The result refers to the object GetPresence pointed at, so callers keep the
// body in a named variable for as long as they use it.
const PidfPresence& Person(const PidfContents& body) {
  const auto* presence = body.GetPresence();
  if (presence == nullptr) throw std::runtime_error("no person");
  return *presence;
}

// Adapts the getters that return whether a value is present and deliver it through a reference. T
// has to be named by the caller because it can't be deduced from the getter; Getter is deduced.
// Absent becomes nullopt, which keeps it apart from a value that is present but empty: GetUntil
// gives nullopt for until='' while GetCollaborationCapability gives L"" in PersonEdgeCases.
template <class T, class Getter>
std::optional<T> Get(const PidfPresence& presence, Getter getter) {
  // Value-initialised, so a bool starts as false rather than undefined if a getter reports success
  // without writing.
  T value{};
  if (!(presence.*getter)(value)) return std::nullopt;
  return value;
}

// A document rich in elements the model has no field for, such as relationship, mood and sphere;
// they have to be passed over without disturbing the fields around them.
TEST(PidfContentsTest, ReadsTheRpidExample) {
  const auto body = Received<PidfContents>(kRpidExample);
  const auto& person = Person(body);
  EXPECT_EQ(Uri(body.GetEntity()), "pres:someone@example.com");

  const auto& tuples = body.GetTuples();
  ASSERT_EQ(tuples.size(), 2u);
  const auto& first = tuples.at(L"bs35r9");
  bool open = false;
  // The getter's result says whether a basic status was found, and the argument carries the status
  // itself. The && guarantees that open is read after the getter has written it.
  EXPECT_TRUE(first.GetOpen(open) && open);
  std::wstring deviceId;
  EXPECT_TRUE(first.GetDeviceId(deviceId));
  EXPECT_EQ(deviceId, L"urn:device:0003ba4811e3");
  resip::Uri contact;
  EXPECT_TRUE(first.GetContact(contact));
  EXPECT_EQ(Uri(contact), "im:someone@mobile.example.net");
  // open is still true from the first tuple, so the next check proves that "closed" was written as
  // false and not merely left unset.
  EXPECT_TRUE(tuples.at(L"ty4658").GetOpen(open));
  EXPECT_FALSE(open);

  const auto& device = body.GetDevices().at(L"pc147");
  bool idle = false;
  // The text "idle" of the device's user-input element becomes true; its idle-threshold and
  // last-input attributes don't affect the result.
  EXPECT_TRUE(device.GetIdle(idle) && idle);
  EXPECT_TRUE(device.GetDeviceId(deviceId));

  // The person: only its own dm:note counts, RPID activity elements change nothing.
  EXPECT_EQ(Get<std::wstring>(person, &PidfPresence::GetNote), L"Scoring 120");
  // The until attribute of the activities element is kept as text, with its +05:00 offset and
  // without conversion to another zone.
  EXPECT_EQ(Get<std::wstring>(person, &PidfPresence::GetUntil), L"2005-05-30T17:00:00+05:00");
  // The activity comes from the program's own vx:activity element. This document has only
  // rpid:away, so there is no value.
  EXPECT_EQ(Get<std::wstring>(person, &PidfPresence::GetActivity), std::nullopt);
  EXPECT_EQ(Get<std::wstring>(person, &PidfPresence::GetCard), L"http://example.com/~someone/card.vcd");
  // With neither an inlist nor a type element the person counts as addable, the same default as
  // the first row of ListMembershipFromInlistAndType.
  EXPECT_EQ(Get<bool>(person, &PidfPresence::GetAddable), true);
}

// Without a person element GetPresence returns null, which is not an error: the entity and both
// tuples are still filled by the same parse.
TEST(PidfContentsTest, ReadsThePidfExample) {
  const auto body = Received<PidfContents>(kPidfExample);
  EXPECT_EQ(body.GetPresence(), nullptr);
  EXPECT_EQ(Uri(body.GetEntity()), "pres:someone@example.com");
  const auto& tuples = body.GetTuples();
  ASSERT_EQ(tuples.size(), 2u);
  // Pairs each tuple id with the contact expected under it, so that a contact stored in the wrong
  // tuple is noticed.
  const std::pair<const wchar_t*, const char*> contacts[] = {{L"bs35r9", "im:someone@mobilecarrier.net"},
                                                             {L"eg92n8", "mailto:someone@example.com"}};
  for (const auto& [id, uri] : contacts) {
    const auto& tuple = tuples.at(id);
    bool open = false;
    EXPECT_TRUE(tuple.GetOpen(open) && open) << uri;
    resip::Uri contact;
    // ASSERT rather than EXPECT, because comparing the text of a contact that was never set would
    // only add a misleading second failure.
    ASSERT_TRUE(tuple.GetContact(contact)) << uri;
    EXPECT_EQ(Uri(contact), uri);
    bool message = false;
    // The tuples carry no servcaps element, so the message capability is unknown: the getter
    // returns false instead of delivering false. The im:im status extension does not count as one.
    EXPECT_FALSE(tuple.GetMessage(message)) << uri;
  }
  EXPECT_TRUE(body.GetDevices().empty());
}

// One person holding the program's extension elements together with the standard ones, to show how
// text is trimmed, which repeated element counts and what is ignored.
TEST(PidfContentsTest, ReadsTheProgramsOwnElements) {
  const auto body = Received<PidfContents>(WithPerson(R"(
    <dm:note>In a </dm:note><dm:note>meeting &amp; more</dm:note>
    <rpid:activities until="2030-01-01T10:00:00Z" available="false"><vx:activity> busy </vx:activity></rpid:activities>
    <vx:role>Sales &amp; Support</vx:role>
    <vx:exchange>In a meeting {Busy}</vx:exchange>
    <vx:calendar-event start-time="2030-01-01T09:00:00Z" busy-type="OOF"/>
    <vx:collaboration capability="FULL_COLLABORATION">true</vx:collaboration>
    <vx:futurePresenceAccess>WRITE</vx:futurePresenceAccess>
    <vx:preferred-uri>sip:ann.mobile@example.com</vx:preferred-uri>
    <vx:diversionAccess>READ</vx:diversionAccess>
    <vx:update type="note"/><vx:update type="role"/><vx:update type="other"/>
    <vx:field id="name" m="3-5,10 - 12,x-1,7,,-"> Ann Smith </vx:field>
    <vx:field id="name" m="1-2">later</vx:field>
    <vx:unknown><vx:contactStatus>ACTIVE</vx:contactStatus></vx:unknown>)"));
  const auto& p = Person(body);
  // Several notes are joined without a separator, and each is trimmed first: "In a " becomes "In
  // a", and appending "meeting & more" gives "In ameeting & more".
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetNote), L"In ameeting & more");
  // The blanks around the element's text are trimmed away.
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetActivity), L"busy");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetUntil), L"2030-01-01T10:00:00Z");
  // The available attribute stays a string; it is not turned into a bool.
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetAvailable), L"false");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetRole), L"Sales & Support");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetExchange), L"In a meeting {Busy}");
  // A calendar event is one value made of two attributes, the start time first and the busy type
  // second.
  EXPECT_EQ(Get<PidfPresence::CalendarEvent>(p, &PidfPresence::GetCalendarEvent),
            PidfPresence::CalendarEvent(L"2030-01-01T09:00:00Z", L"OOF"));
  // The collaboration flag is returned directly, with false for the element text "false" as in
  // PersonEdgeCases. The capability attribute has a getter of its own that reports absence.
  EXPECT_TRUE(p.GetCollaboration());
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetCollaborationCapability), L"FULL_COLLABORATION");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetFuturePresenceAccess), L"WRITE");
  resip::Uri preferred;
  EXPECT_TRUE(p.GetPreferredUri(preferred));
  EXPECT_EQ(Uri(preferred), "sip:ann.mobile@example.com");
  // Elements are found wherever they stand under the person.
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetContactStatus), L"ACTIVE");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetDiversionAccess), L"READ");
  // Each update element permits the change of the one part its type names. The type "other"
  // matches none and is ignored, and without an element for the activity that permission remains
  // absent, not false.
  EXPECT_EQ(Get<bool>(p, &PidfPresence::GetNoteUpdateAllowed), true);
  EXPECT_EQ(Get<bool>(p, &PidfPresence::GetRoleUpdateAllowed), true);
  EXPECT_EQ(Get<bool>(p, &PidfPresence::GetActivityUpdateAllowed), std::nullopt);

  // Copied after the parse, so the checks below also show that a copy carries the search matches.
  auto copy = body;
  const auto& matches = copy.GetSearchMatches();
  // Both field elements have the id "name". The first is kept, so neither the text "later" nor the
  // range 1-2 may appear.
  ASSERT_EQ(matches.size(), 1u);
  const auto& match = matches.at(L"name");
  EXPECT_EQ(match.GetText(), L"Ann Smith");
  // The m attribute is split at commas and each piece must be two numbers around a dash. From
  // "3-5,10 - 12,x-1,7,,-" the first two pieces give {3, 5} and {10, 12}, blanks around the dash
  // being accepted; "x-1", "7", the empty piece and "-" are dropped without spoiling the others.
  EXPECT_EQ(match.GetRanges(), (std::vector<mdl::SearchMatch::Range>{{3, 5}, {10, 12}}));
}

// The four list flags are derived from two elements, inlist and type, and the outcome depends on
// their order in the document.
TEST(PidfContentsTest, ListMembershipFromInlistAndType) {
  struct Case {
    std::string person;
    // nullopt means that the getter reported no value, which is a different outcome from false.
    // The rows below give the flags in this order.
    std::optional<bool> addable, editable, removable, inList;
  };
  // An inlist element makes the person not addable, and so does a type with inlist='true'. A type
  // without that attribute sets inList to false. The last two rows differ only in order: an inlist
  // after DIRECTORY changes nothing, while DIRECTORY after an inlist of PERSONAL turns addable to
  // true and inList to false but leaves editable and removable at the true they already had.
  const std::vector<Case> cases = {
      {"", true, std::nullopt, std::nullopt, std::nullopt},
      {"<vx:inlist>PERSONAL</vx:inlist>", false, true, true, true},
      {"<vx:inlist>SHORTCUT</vx:inlist>", false, false, true, true},
      {"<vx:type inlist='true'>PERSONAL</vx:type>", false, true, true, true},
      {"<vx:type>PERSONAL</vx:type>", true, true, true, false},
      {"<vx:type>SHORTCUT</vx:type>", true, std::nullopt, true, false},
      {"<vx:type>INHERITED</vx:type>", false, std::nullopt, std::nullopt, false},
      {"<vx:type>DIRECTORY</vx:type><vx:inlist>PERSONAL</vx:inlist>", true, std::nullopt, std::nullopt, false},
      {"<vx:inlist>PERSONAL</vx:inlist><vx:type>DIRECTORY</vx:type>", true, true, true, false},
  };
  // The person's XML is attached to every check because the rows have no names of their own.
  for (const auto& c : cases) {
    const auto body = Received<PidfContents>(WithPerson(c.person));
    const auto& p = Person(body);
    EXPECT_EQ(Get<bool>(p, &PidfPresence::GetAddable), c.addable) << c.person;
    EXPECT_EQ(Get<bool>(p, &PidfPresence::GetEditable), c.editable) << c.person;
    EXPECT_EQ(Get<bool>(p, &PidfPresence::GetRemovable), c.removable) << c.person;
    EXPECT_EQ(Get<bool>(p, &PidfPresence::GetInList), c.inList) << c.person;
  }
}

// Covers repeated, empty and missing parts of the person, where absent and empty must not be
// confused.
TEST(PidfContentsTest, PersonEdgeCases) {
  // A second person discards the first.
  const auto second =
      Received<PidfContents>(WithPerson("<vx:role>first</vx:role></dm:person><dm:person><dm:note>n</dm:note>"));
  // The role stood in the first person only. Finding it here would mean that the two persons had
  // been merged.
  EXPECT_EQ(Get<std::wstring>(Person(second), &PidfPresence::GetRole), std::nullopt);
  EXPECT_EQ(Get<std::wstring>(Person(second), &PidfPresence::GetNote), L"n");
  // Empty until stays absent; collaboration without capability gives an empty one.
  const auto body =
      Received<PidfContents>(WithPerson("<rpid:activities until=''/><vx:collaboration>false</vx:collaboration>"));
  const auto& p = Person(body);
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetUntil), std::nullopt);
  // The collaboration element itself is present, so its missing capability attribute reads as an
  // empty string and not as absent.
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetCollaborationCapability), L"");
  EXPECT_FALSE(p.GetCollaboration());
  // Notes and updates before the person, activities outside it: nothing.
  const auto outside = Received<PidfContents>(
      "<presence xmlns='urn:ietf:params:xml:ns:pidf' xmlns:dm='urn:ietf:params:xml:ns:pidf:data-model'>"
      "<tuple id='t'><status><basic>open</basic></status></tuple></presence>");
  EXPECT_EQ(outside.GetPresence(), nullptr);
  // The tuple is read even though the document has no person at all.
  EXPECT_EQ(outside.GetTuples().size(), 1u);
}

// Shows which tuples are kept when ids repeat or are missing, and that capabilities count only
// inside servcaps.
TEST(PidfContentsTest, TuplesAndCapabilities) {
  const auto body = Received<PidfContents>(R"(<presence xmlns="urn:ietf:params:xml:ns:pidf"
      xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model" xmlns:caps="urn:ietf:params:xml:ns:pidf:caps"
      xmlns:vx="urn:brisol:params:xml:ns:pidf:vozerudiv" entity="sip:ann@example.com">
    <tuple id="b">
      <status><basic>closed</basic></status>
      <caps:servcaps>
        <caps:methods><caps:supported><caps:MESSAGE/><caps:INVITE/></caps:supported></caps:methods>
        <caps:extensions><caps:supported><vx:sms/></caps:supported></caps:extensions>
        <caps:duplex><caps:supported><caps:half/></caps:supported></caps:duplex>
        <caps:audio>true</caps:audio>
        <caps:description>Desk phone</caps:description>
      </caps:servcaps>
      <contact>sip:ann@10.0.0.1:5061;transport=tls</contact>
    </tuple>
    <tuple id="b"><status><basic>open</basic></status></tuple>
    <tuple id=""><status><basic>open</basic></status></tuple>
    <tuple><status><basic>open</basic></status></tuple>
    <tuple id="a"><caps:audio>true</caps:audio><status/></tuple>
  </presence>)");
  // Called for the parse alone; the document has no person, so there is no result to use.
  body.GetPresence();
  const auto& tuples = body.GetTuples();
  // Five tuple elements leave two entries. The second "b" loses to the first, and the tuples with
  // an empty id or none are dropped.
  ASSERT_EQ(tuples.size(), 2u);
  const auto& b = tuples.at(L"b");
  // Starts as true so that the closed status of the first "b" has to overwrite it. If the later
  // "b" had replaced the first, the value would remain true.
  bool flag = true;
  EXPECT_TRUE(b.GetOpen(flag));
  EXPECT_FALSE(flag);
  // Message is on because MESSAGE stands among the supported methods, and sms because vx:sms
  // stands among the supported extensions.
  EXPECT_TRUE(b.GetMessage(flag) && flag);
  EXPECT_TRUE(b.GetSms(flag) && flag);
  PidfTuple::Duplex duplex;
  EXPECT_TRUE(b.GetDuplex(duplex));
  EXPECT_EQ(duplex, PidfTuple::half);
  // Unlike methods and duplex, audio is given by its text and not by a child under supported.
  EXPECT_TRUE(b.GetAudio(flag) && flag);
  std::wstring description;
  EXPECT_TRUE(b.GetDescription(description));
  EXPECT_EQ(description, L"Desk phone");
  resip::Uri contact;
  ASSERT_TRUE(b.GetContact(contact));
  EXPECT_EQ(contact.host(), "10.0.0.1");
  const auto& a = tuples.at(L"a");
  // This tuple's audio element stands directly under the tuple and not in servcaps, so it is not
  // taken as a capability.
  EXPECT_FALSE(a.GetAudio(flag));
  // An empty status element gives no open state, neither open nor closed.
  EXPECT_FALSE(a.GetOpen(flag));
}

// The first user-input stands outside any device and must not reach one. It says idle while d1
// says active, so a value carried over to d1 would show.
TEST(PidfContentsTest, DevicesUserInput) {
  const auto body = Received<PidfContents>(
      "<presence xmlns='urn:ietf:params:xml:ns:pidf' xmlns:dm='urn:ietf:params:xml:ns:pidf:data-model'"
      " xmlns:rpid='urn:ietf:params:xml:ns:pidf:rpid'><rpid:user-input>idle</rpid:user-input>"
      "<dm:device id='d1'><rpid:user-input>active</rpid:user-input></dm:device>"
      "<dm:device id='d2'><rpid:user-input>idle</rpid:user-input></dm:device></presence>");
  body.GetPresence();
  // Starts as the opposite of what d1 should deliver, so an unwritten argument can't pass the
  // check.
  bool idle = true;
  EXPECT_TRUE(body.GetDevices().at(L"d1").GetIdle(idle));
  EXPECT_FALSE(idle);
  EXPECT_TRUE(body.GetDevices().at(L"d2").GetIdle(idle));
  EXPECT_TRUE(idle);
}

// The kind of exception depends on what went wrong: broken XML, a bad preferred URI and a bad
// contact are each expected with the type named in their check. A bad entity raises nothing.
TEST(PidfContentsTest, Failures) {
  const auto malformed = Received<PidfContents>("<presence xmlns='urn:ietf:params:xml:ns:pidf'><tuple></presence>");
  // The first access parses and throws. The body then counts as parsed, so the call after this one
  // returns quietly, and a caller can't rely on the error being reported again.
  EXPECT_THROW(malformed.GetPresence(), PidfContents::ParseException);
  EXPECT_NO_THROW(malformed.GetPresence());  // not parsed a second time

  // A preferred URI that can't be parsed fails the whole document; it is not skipped the way a bad
  // entity is.
  EXPECT_THROW(Received<PidfContents>(WithPerson("<vx:preferred-uri>not a uri</vx:preferred-uri>")).GetPresence(),
               XMLSAX::ParseException);
  // The contact's error comes through as resip's own parse exception, not as the XML one used for
  // the preferred URI.
  EXPECT_THROW(Received<PidfContents>("<presence xmlns='urn:ietf:params:xml:ns:pidf'><tuple id='t'>"
                                      "<contact>no uri</contact></tuple></presence>")
                   .GetPresence(),
               resip::ParseException);
  // A presentity that is not a URI is left out.
  const auto badEntity = Received<PidfContents>("<presence xmlns='urn:ietf:params:xml:ns:pidf' entity='x y'/>");
  EXPECT_EQ(badEntity.GetPresence(), nullptr);
  // The entity equals that of a default URI, so a bad entity can't be told from a missing one
  // through GetEntity.
  EXPECT_EQ(Uri(badEntity.GetEntity()), Uri(resip::Uri()));
}

// The writer.

const std::string kDeclarations =
    "xmlns=\"urn:ietf:params:xml:ns:pidf\" xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" "
    "xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" xmlns:caps=\"urn:ietf:params:xml:ns:pidf:caps\"";

// The entity attribute is written even when empty, and all six namespaces are declared whether or
// not their prefixes are used. The comparison is on exact text, so the order of the declarations
// matters too.
TEST(PidfContentsTest, WritesAnEmptyModelAsThePresenceElementAlone) {
  EXPECT_EQ(Sent(PidfContents()), "<?xml version=\"1.0\"?>\n<presence entity=\"\" " + kDeclarations + "/>");
}

// Compares the complete output, which fixes the order of the parts as tuples, devices, person, and
// within them the order of the elements.
TEST(PidfContentsTest, WritesTheUsersPresence) {
  PidfContents body;
  body.SetEntity(resip::Uri("sip:ann@example.com"));
  PidfTuple tuple(L"t1");
  tuple.SetOpen(true);
  tuple.SetDeviceId(L"dev");
  tuple.SetDuplex(PidfTuple::full);
  tuple.SetAudio(true);
  tuple.SetSms(true);
  tuple.SetContact(resip::Uri("sip:ann@10.0.0.1"));
  // The id is given both as the key and inside the tuple. t1 is added before t0, yet t0 comes
  // first in the expected text: tuples are written in the order of their ids, not in that of the
  // calls.
  body.AddTuple(L"t1", tuple);
  body.AddTuple(L"t0", PidfTuple(L"t0"));
  mdl::PidfDevice device(L"d1");
  device.SetDeviceId(L"dev");
  device.SetIdle(false);
  body.AddDevice(L"d1", device);
  // A device without a device id is left out of the output although its idle state is set; only d1
  // appears in the expected text.
  mdl::PidfDevice withoutId(L"d0");
  withoutId.SetIdle(true);
  body.AddDevice(L"d0", withoutId);
  auto& person = body.ResetPresence();
  person.SetNote(L"Back at 3 & <soon>");
  person.SetActivity(L"Busy");
  // This word is not a time and is treated specially: it becomes an attribute of its own,
  // untilnextworkingday="true", in place of until.
  person.SetUntil(L"untilnextworkingday");

  // Written for every tuple, even for t0, on which nothing was set. This fixed list is why a tuple
  // that was written and read back reports the message capability.
  const std::string methods =
      "<caps:methods><caps:supported><caps:MESSAGE/><caps:INVITE/><caps:BYE/><caps:CANCEL/><caps:ACK/><caps:REFER/>"
      "</caps:supported></caps:methods>";
  // In t0 the unset open state leaves an empty status element, and unset capabilities are omitted.
  // Markup characters in the note are escaped, and the person gets the id "1".
  EXPECT_EQ(Sent(body),
            "<?xml version=\"1.0\"?>\n<presence entity=\"sip:ann@example.com\" " + kDeclarations + ">" +
                "<tuple id=\"t0\"><status/><caps:servcaps>" + methods + "</caps:servcaps></tuple>" +
                "<tuple id=\"t1\"><status><basic>open</basic></status><dm:deviceID>dev</dm:deviceID><caps:servcaps>" +
                methods +
                "<caps:duplex><caps:supported><caps:full/></caps:supported></caps:duplex><caps:audio>true"
                "</caps:audio></caps:servcaps><contact>sip:ann@10.0.0.1</contact></tuple>"
                "<dm:device id=\"d1\"><dm:deviceID>dev</dm:deviceID><rpid:user-input>active</rpid:user-input>"
                "</dm:device><dm:person id=\"1\"><dm:note>Back at 3 &amp; &lt;soon&gt;</dm:note>"
                "<rpid:activities untilnextworkingday=\"true\"><vx:activity>Busy</vx:activity></rpid:activities>"
                "</dm:person></presence>");
}

// The note element is written even when empty, as a start and an end tag, while activity, until,
// available and role appear only when they are set to something.
TEST(PidfContentsTest, WritesThePersonsOptionalParts) {
  struct Case {
    // Fills the fresh person that ResetPresence returns, so that a row states only what it adds to
    // an empty one.
    std::function<void(PidfPresence&)> fill;
    std::string person;
  };
  const std::vector<Case> cases = {
      {[](PidfPresence&) {}, "<dm:person id=\"1\"><dm:note></dm:note></dm:person>"},
      {[](PidfPresence& p) { p.SetNote(L"n"); }, "<dm:person id=\"1\"><dm:note>n</dm:note></dm:person>"},
      {[](PidfPresence& p) {
         // An empty activity or role counts as not set, so neither an activities nor a role
         // element may appear.
         p.SetActivity(L"");
         p.SetRole(L"");
       },
       "<dm:person id=\"1\"><dm:note></dm:note></dm:person>"},
      {[](PidfPresence& p) {
         p.SetActivity(L"Away");
         // Set before available but written after it: the order of the attributes is fixed by the
         // writer, not by the calls.
         p.SetUntil(L"2030-01-01T10:00:00Z");
         p.SetAvailable(L"true");
         p.SetRole(L"Lead");
       },
       "<dm:person id=\"1\"><dm:note></dm:note><rpid:activities available=\"true\" until=\"2030-01-01T10:00:00Z\">"
       "<vx:activity>Away</vx:activity></rpid:activities><vx:role>Lead</vx:role></dm:person>"},
      {[](PidfPresence& p) {
         p.SetActivity(L"Away");
         // An empty until is omitted, and the activities element is still written because of its
         // activity.
         p.SetUntil(L"");
       },
       "<dm:person id=\"1\"><dm:note></dm:note><rpid:activities><vx:activity>Away</vx:activity></rpid:activities>"
       "</dm:person>"},
  };
  for (const auto& c : cases) {
    PidfContents body;
    // A new body for each row, so no field carries over from the row before.
    c.fill(body.ResetPresence());
    // Only the end of the document is compared, as its head is covered by the tests above. The
    // leading ">" requires the person to follow a tag directly, without text in between.
    EXPECT_THAT(Sent(body), testing::EndsWith(">" + c.person + "</presence>")) << c.person;
  }
}

// What the writer produces must be understood by the reader, including the characters that have to
// be escaped or encoded on the way.
TEST(PidfContentsTest, RoundTripsWhatItWrites) {
  PidfContents sent;
  sent.SetEntity(resip::Uri("sip:ann@example.com"));
  PidfTuple tuple(L"t1");
  tuple.SetOpen(false);
  tuple.SetDuplex(PidfTuple::sendOnly);
  tuple.SetDescription(L"Soft & phone");
  tuple.SetContact(resip::Uri("sip:ann@10.0.0.1;transport=tls"));
  sent.AddTuple(L"t1", tuple);
  auto& person = sent.ResetPresence();
  // The escapes keep the test independent of the encoding of the source. The second character lies
  // beyond U+FFFF, so it takes two units where wchar_t has 16 bits, and those must be written as
  // one character.
  person.SetNote(L"Caf\u00e9 \U0001F600 & more");
  person.SetActivity(L"Lunch");
  person.SetUntil(L"2030-01-01T10:00:00Z");
  person.SetAvailable(L"false");
  person.SetRole(L"Sales & Support");

  const auto received = Received<PidfContents>(Sent(sent));
  const auto& p = Person(received);
  EXPECT_EQ(Uri(received.GetEntity()), "sip:ann@example.com");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetNote), L"Caf\u00e9 \U0001F600 & more");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetActivity), L"Lunch");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetUntil), L"2030-01-01T10:00:00Z");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetAvailable), L"false");
  EXPECT_EQ(Get<std::wstring>(p, &PidfPresence::GetRole), L"Sales & Support");
  const auto& t = received.GetTuples().at(L"t1");
  // Set to the opposite of what was sent, so that a getter which doesn't write its argument is
  // caught.
  bool open = true;
  EXPECT_TRUE(t.GetOpen(open));
  EXPECT_FALSE(open);
  PidfTuple::Duplex duplex;
  EXPECT_TRUE(t.GetDuplex(duplex));
  EXPECT_EQ(duplex, PidfTuple::sendOnly);
  std::wstring description;
  EXPECT_TRUE(t.GetDescription(description));
  EXPECT_EQ(description, L"Soft & phone");
  bool message = false;
  EXPECT_TRUE(t.GetMessage(message) && message);  // always offered
}

// What a holder of many documents keeps reads and writes as the document
// it was taken from, without the bytes it came in.
TEST(PidfContentsTest, ATakenDocumentIsTheDocumentItCameFrom) {
  // One document with all kinds of parts, one without a person, and one with search matches, which
  // the writer tests above don't cover.
  const std::string documents[] = {
      kRpidExample, kPidfExample,
      WithPerson("<dm:note>n</dm:note><rpid:activities><vx:activity>busy</vx:activity></rpid:activities>"
                 "<vx:field id='name' m='1-2'>Ann</vx:field>")};
  for (const std::string& document : documents) {
    // Not const, since TakeParsed takes the model out of this body. The test doesn't use the body
    // afterwards.
    auto kept = Received<PidfContents>(document);
    const auto taken = kept.TakeParsed();
    // A second body read from the same text serves as the reference, independent of the one the
    // model was taken from.
    auto read = Received<PidfContents>(document);
    // encodeParsed writes the parsed model, so the parse has to happen first.
    read.GetPresence();
    std::ostringstream expected;
    read.encodeParsed(expected);
    std::ostringstream written;
    taken->encodeParsed(written);
    EXPECT_EQ(written.str(), expected.str()) << document;
    // Sent gives the same text as encodeParsed here, whereas a received body that was only read
    // gives back its original bytes, as the next test shows.
    EXPECT_EQ(Sent(*taken), expected.str()) << "it is written from what was read";
    // Counts are compared as well, because a part that the writer leaves out would not show up in
    // the text: a device without an id of its own hardware, for instance, is not written.
    EXPECT_EQ(taken->GetDevices().size(), read.GetDevices().size()) << document;
    EXPECT_EQ(taken->GetSearchMatches().size(), read.GetSearchMatches().size()) << document;
  }
}

// Reading must not make the body lose its original text, which holds elements the model would drop
// when written anew.
TEST(PidfContentsTest, AReceivedBodyThatWasOnlyReadIsSentAsItCame) {
  auto body = Received<PidfContents>(kRpidExample);
  body.GetPresence();
  EXPECT_EQ(Sent(body), kRpidExample);
  // A setter ends the use of the received bytes: from here on the body is written from its model.
  body.SetEntity(resip::Uri("sip:other@example.com"));
  EXPECT_THAT(Sent(body), testing::HasSubstr("entity=\"sip:other@example.com\""));
  // The note was read and not set, so changing the entity must leave the rest of the model in
  // place.
  EXPECT_THAT(Sent(body), testing::HasSubstr("<dm:note>Scoring 120</dm:note>"));
}

}  // namespace
