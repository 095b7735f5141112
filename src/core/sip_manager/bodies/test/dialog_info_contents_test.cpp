/*
 * Checks how a dialog-info XML body is read into a map of dialogs keyed by id, and which documents
 * are refused. Wrapping a document with Received parses nothing yet; the first GetVersion or
 * GetState call does. GetDialogs does not start the parse, so the Dialogs helper asks for the
 * version before it takes the map. DialogInfoDocument supplies a valid root, which leaves a case
 * with just the elements it is about. A bad value either ends up as an absent field or makes the
 * parse throw, and the tests pin down which of the two happens.
 */
#include "sip_manager/bodies/dialog_info_contents.h"

#include "body_test_util.h"
#include "resip/parse_exception.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

using bodytest::Received;
using mdl::DialogInfo;
using mdl::DialogInfoContents;

// RFC 4235, section 4.1 and 4.2 (as the server writes the display names).
const char kTrying[] = R"(<?xml version="1.0"?>
<dialog-info xmlns="urn:ietf:params:xml:ns:dialog-info"
             version="0" state="full"
             entity="sip:alice@example.com">
  <dialog id="as7d900as8" call-id="a84b4c76e66710"
          local-tag="1928301774" direction="initiator">
    <state>trying</state>
  </dialog>
</dialog-info>)";

// Unlike kTrying, this one fills both sides of the dialog, with a target parameter on the local
// side alone, so a parameter stored on the wrong side would show.
const char kConfirmed[] = R"(<?xml version="1.0"?>
<dialog-info xmlns="urn:ietf:params:xml:ns:dialog-info"
             version="1" state="full"
             entity="sip:alice@example.com">
  <dialog id="as7d900as8" call-id="a84b4c76e66710"
          local-tag="1928301774" remote-tag="456887766"
          direction="initiator">
    <state>confirmed</state>
    <duration>274</duration>
    <local>
      <identity display-name="Alice">sip:alice@example.com</identity>
      <target uri="sip:alice@pc33.example.com">
        <param pname="+sip.rendering" pval="yes"/>
      </target>
    </local>
    <remote>
      <identity display-name="Bob">sip:bob@example.org</identity>
      <target uri="sip:bobster@phone21.example.org"/>
    </remote>
  </dialog>
</dialog-info>)";

// Inserts the content unescaped, so a case may pass markup, even unbalanced markup. The prefix h
// is bound here for the history elements. AnEmptyDocumentAndAnUnparsedBody expects version 7 and
// state partial, so these values cannot change here alone.
std::string DialogInfoDocument(const std::string& content, const std::string& attributes = "") {
  return "<dialog-info xmlns='urn:ietf:params:xml:ns:dialog-info' xmlns:h='"
         "urn:brisol:params:xml:ns:dialog-info-history' version='7' state='partial' entity='sip:u@example.com' " +
         attributes + ">" + content + "</dialog-info>";
}

DialogInfoContents::Dialogs Dialogs(const std::string& document) {
  const auto body = Received<DialogInfoContents>(document);
  // Called for its side effect: it parses the body. Without it GetDialogs would return an empty
  // map and the lookups by id in the tests would fail.
  body.GetVersion();
  return body.GetDialogs();
}

// Compares URIs in their encoded form, so scheme, user, host and any leftover parameter all count.
std::string Text(const resip::Uri& uri) { return resip::Data::from(uri).str(); }

TEST(DialogInfoContentsTest, ReadsTheRfcExamples) {
  const auto trying = Received<DialogInfoContents>(kTrying);
  EXPECT_EQ(trying.GetVersion(), 0);
  EXPECT_EQ(trying.GetState(), DialogInfoContents::full);
  EXPECT_EQ(Text(trying.GetEntity()), "sip:alice@example.com");
  const auto first = trying.GetDialogs().at(L"as7d900as8");
  EXPECT_EQ(first.state, DialogInfo::trying);
  EXPECT_EQ(first.callId, L"a84b4c76e66710");
  EXPECT_EQ(first.localTag, L"1928301774");
  // An attribute that is not in the document is an absent optional, not an empty string.
  EXPECT_EQ(first.remoteTag, std::nullopt);
  EXPECT_EQ(first.direction, DialogInfo::initiator);

  const auto dialogs = Dialogs(kConfirmed);
  const auto& dialog = dialogs.at(L"as7d900as8");
  EXPECT_EQ(dialog.state, DialogInfo::confirmed);
  EXPECT_EQ(dialog.duration, 274);
  EXPECT_EQ(dialog.remoteTag, L"456887766");
  // The optional is asserted before it is dereferenced, since reading an empty one is undefined
  // behaviour.
  ASSERT_TRUE(dialog.local.identity);
  EXPECT_EQ(Text(*dialog.local.identity), "sip:alice@example.com");
  EXPECT_EQ(dialog.local.displayName, L"Alice");
  ASSERT_TRUE(dialog.local.target);
  EXPECT_EQ(Text(*dialog.local.target), "sip:alice@pc33.example.com");
  EXPECT_EQ(dialog.local.targetParameters, (std::map<std::wstring, std::wstring>{{L"+sip.rendering", L"yes"}}));
  EXPECT_EQ(Text(*dialog.remote.identity), "sip:bob@example.org");
  EXPECT_EQ(dialog.remote.displayName, L"Bob");
  EXPECT_EQ(Text(*dialog.remote.target), "sip:bobster@phone21.example.org");
  EXPECT_TRUE(dialog.remote.targetParameters.empty());
}

// The state text, the event and the code are judged apart from each other: a bad one falls back
// alone and nothing throws. The state text is trimmed but matched by case, so "Terminated" gives
// no state while its event remote-bye is still read. An unknown event is absent, and a code that
// is missing or not a number, such as 'x', reads as 0.
TEST(DialogInfoContentsTest, StateElement) {
  struct Case {
    std::string state;
    std::optional<DialogInfo::State> value;
    std::optional<DialogInfo::Event> event;
    std::optional<int> code;
  };
  const std::vector<Case> cases = {
      {"<state event='cti-not-found' code='486'>terminated</state>", DialogInfo::terminated, DialogInfo::ctiNotFound,
       486},
      {"<state>confirmed</state>", DialogInfo::confirmed, std::nullopt, 0},
      {"<state code='x' event='unknown'>\n   early \n</state>", DialogInfo::early, std::nullopt, 0},
      {"<state event='remote-bye'>Terminated</state>", std::nullopt, DialogInfo::remoteBye, 0},
      {"<state event='cti-remote-early-terminate'>proceeding</state>", DialogInfo::proceeding,
       DialogInfo::ctiRemoteEarlyTerminate, 0},
  };
  for (const auto& c : cases) {
    // The dialog is copied out, because the map it comes from is a temporary that is gone at the
    // end of this statement.
    const auto dialog = Dialogs(DialogInfoDocument("<dialog id='d'>" + c.state + "</dialog>")).at(L"d");
    EXPECT_EQ(dialog.state, c.value) << c.state;
    EXPECT_EQ(dialog.event, c.event) << c.state;
    EXPECT_EQ(dialog.code, c.code) << c.state;
  }
}

// Empty and unknown attribute values are treated as absent, and a dialog whose id was already read
// is dropped.
TEST(DialogInfoContentsTest, DialogAttributes) {
  const auto dialogs = Dialogs(DialogInfoDocument(
      "<dialog id='d1' call-id='' local-tag='lt' direction='sideways'>"
      "<replaces call-id='rc' remote-tag='rt'/><referred-by display-name='Carol'> sip:carol@example.com </referred-by>"
      "</dialog><dialog id='d1' call-id='second'/><dialog id='d2' direction='receiver'/>"
      "<dialog id='d3' direction='recipient'/>"));
  // Four dialog elements leave three entries, as d1 appears twice.
  ASSERT_EQ(dialogs.size(), 3u);
  const auto& d1 = dialogs.at(L"d1");
  // Shows two rules at once: the empty call-id of the first d1 counts as absent, and the later d1
  // does not fill the gap with 'second'.
  EXPECT_EQ(d1.callId, std::nullopt);
  EXPECT_EQ(d1.localTag, L"lt");
  EXPECT_EQ(d1.direction, std::nullopt);
  EXPECT_EQ(d1.replacesCallId, L"rc");
  EXPECT_EQ(d1.replacesLocalTag, std::nullopt);
  EXPECT_EQ(d1.replacesRemoteTag, L"rt");
  ASSERT_TRUE(d1.referredBy);
  EXPECT_EQ(Text(*d1.referredBy), "sip:carol@example.com");
  EXPECT_EQ(d1.referredByDisplayName, L"Carol");
  EXPECT_EQ(dialogs.at(L"d2").direction, DialogInfo::receiver);
  // The standard's name of the called side, as kamailio writes it.
  EXPECT_EQ(dialogs.at(L"d3").direction, DialogInfo::receiver);
}

TEST(DialogInfoContentsTest, WhatNeedsAnOpenDialogOrSideIsIgnoredElsewhere) {
  const auto dialogs =
      Dialogs(DialogInfoDocument("<state>confirmed</state><local><identity>sip:x@example.com</identity></local>"
                       "<x:dialog xmlns:x='urn:other' id='other'><state>early</state></x:dialog>"
                       "<dialog id='d'><identity>sip:x@example.com</identity>"
                       "<local><param pname='a' pval='1'/><target uri='sip:t@example.com'><param pname='b' pval='2'/>"
                       "<param pname='b' pval='3'/><param pname='' pval='4'/></target></local>"
                       "<remote><target uri=''><param pname='c' pval='5'/></target></remote></dialog>"));
  ASSERT_EQ(dialogs.size(), 1u);
  const auto& d = dialogs.at(L"d");
  // The state stands beside the dialog, not in it, so it is not carried over to the dialog that
  // opens later.
  EXPECT_EQ(d.state, std::nullopt);
  EXPECT_FALSE(d.local.identity);
  EXPECT_FALSE(d.remote.identity);
  // Of the five params two are candidates for this map. The one named a comes before the target
  // opens, the one with an empty name is skipped, and for the repeated b the first value, 2,
  // stays.
  EXPECT_EQ(d.local.targetParameters, (std::map<std::wstring, std::wstring>{{L"b", L"2"}}));
  // An empty uri leaves the side without a target instead of throwing, and the param inside that
  // target is dropped with it.
  EXPECT_FALSE(d.remote.target);
  EXPECT_TRUE(d.remote.targetParameters.empty());

  // A dialog nested in a side closes the dialog around it (the nested one
  // replaces it as the current dialog): what follows has no side to go to.
  const std::vector<std::string> sidesOfAClosedDialog = {
      "<local><identity><dialog id='b'/>sip:x@example.com</identity></local>",
      "<remote><identity display-name='X'><dialog id='b'/>sip:x@example.com</identity></remote>",
      "<local><dialog id='b'/><identity display-name='X'>sip:x@example.com</identity>"
      "<target uri='sip:t@example.com'><param pname='p' pval='1'/></target></local>",
  };
  for (const auto& side : sidesOfAClosedDialog) {
    const auto nested = Dialogs(DialogInfoDocument("<dialog id='a'>" + side + "</dialog>"));
    // Only b is stored. The outer dialog a was replaced before its end tag, so it never reaches
    // the map.
    ASSERT_EQ(nested.size(), 1u) << side;
    const auto& b = nested.at(L"b");
    EXPECT_FALSE(b.local.identity || b.remote.identity || b.local.target) << side;
    EXPECT_EQ(b.local.displayName, std::nullopt) << side;
    EXPECT_EQ(b.remote.displayName, std::nullopt) << side;
    EXPECT_TRUE(b.local.targetParameters.empty()) << side;
  }
}

// A SAX parser may hand over one text in several pieces, here around &amp;amp; and the CDATA
// section. The pieces have to be joined before the value is converted: 2, 7 and 4 make the
// duration 274, while converting each piece alone would leave a single digit.
TEST(DialogInfoContentsTest, TextSplitByEntityReferencesArrivesWhole) {
  const auto dialogs =
      Dialogs(DialogInfoDocument("<dialog id='d'><local><identity>sip:a@example.com;x=1&amp;y=2</identity></local>"
                       "<duration>2<![CDATA[7]]>4</duration></dialog>"));
  const auto& d = dialogs.at(L"d");
  ASSERT_TRUE(d.local.identity);
  EXPECT_EQ(d.local.identity->param(resip::ExtensionParameter("x")), "1&y=2");
  EXPECT_EQ(d.duration, 274);
}

// The text of a foreign child must not mix with the text of the element around it, and the text
// after the child must still be added.
TEST(DialogInfoContentsTest, TextAroundAChildElementStaysWithItsElement) {
  const auto dialogs = Dialogs(DialogInfoDocument(
      "<dialog id='d'><state>confirmed<x:note xmlns:x='urn:other'>early</x:note></state>"
      "<local><identity>sip:a@example.com<x:note xmlns:x='urn:other'>sip:b@example.com</x:note></identity></local>"
      "<duration>2<x:n xmlns:x='urn:other'>9</x:n>74</duration></dialog>"
      "<h:history ref='d'><h:parked>sip:p@example.com<h:x>y</h:x></h:parked></h:history>"));
  const auto& d = dialogs.at(L"d");
  EXPECT_EQ(d.state, DialogInfo::confirmed);
  ASSERT_TRUE(d.local.identity);
  EXPECT_EQ(Text(*d.local.identity), "sip:a@example.com");
  // 2 before the child and 74 after it give 274; with the child's 9 mixed in it would be 2974.
  EXPECT_EQ(d.duration, 274);
  ASSERT_TRUE(d.history);
  ASSERT_EQ(d.history->entries.size(), 1u);
  EXPECT_EQ(d.history->entries[0].party->uri().user(), "p");
}

// A history counts when it stands outside the dialogs and its ref names a dialog already read. The
// first one comes before d, the second lies inside d and the last refers to an unknown id, so none
// of their entries appear.
TEST(DialogInfoContentsTest, History) {
  const auto dialogs = Dialogs(
      DialogInfoDocument("<h:history ref='d'><h:no-answer display-name='Early'>sip:early@example.com</h:no-answer></h:history>"
               "<dialog id='d'><h:history ref='d'><h:parked>sip:inside@example.com</h:parked></h:history></dialog>"
               "<h:history ref='d'>"
               "<h:no-answer display-name='Bob'>sip:bob@example.com</h:no-answer>"
               "<h:parked-by>sip:park@example.com</h:parked-by>"
               "<h:diverted-by display-name='Sales &amp; Support'>sip:sales@example.com</h:diverted-by>"
               "<h:picked-up-from display-name='X'></h:picked-up-from>"
               "</h:history><h:history ref='nobody'><h:parked>sip:p@example.com</h:parked></h:history>"));
  const auto& d = dialogs.at(L"d");
  ASSERT_TRUE(d.history);
  EXPECT_EQ(d.history->ref, L"d");
  const auto& entries = d.history->entries;
  // The third history has four children, but picked-up-from has no text and adds no entry.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].kind, DialogInfo::HistoryEntry::noAnswer);
  EXPECT_EQ(entries[0].party->displayName(), "Bob");
  EXPECT_EQ(entries[0].party->uri().user(), "bob");
  // The element parked-by is stored under the same kind, parked, as the element parked.
  EXPECT_EQ(entries[1].kind, DialogInfo::HistoryEntry::parked);
  EXPECT_EQ(entries[1].party->displayName(), "");
  EXPECT_EQ(entries[2].kind, DialogInfo::HistoryEntry::divertedBy);
  EXPECT_EQ(entries[2].party->displayName(), "Sales & Support");
}

// Each document has one defect, and the message tells which check refused it. A missing and an
// empty version give the same error, and the notify state is matched by case. The target with uri
// '::' lies outside local and remote, where a valid one would be ignored, yet its uri is still
// checked.
TEST(DialogInfoContentsTest, Failures) {
  struct Case {
    std::string document;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"<dialog-info xmlns='urn:ietf:params:xml:ns:dialog-info' state='full' entity='sip:a@b'/>",
       "Invalid version attribute"},
      {"<dialog-info xmlns='urn:ietf:params:xml:ns:dialog-info' version='' state='full' entity='sip:a@b'/>",
       "Invalid version attribute"},
      {"<dialog-info xmlns='urn:ietf:params:xml:ns:dialog-info' version='1' state='Full' entity='sip:a@b'/>",
       "Invalid notify state attribute"},
      {"<dialog-info xmlns='urn:ietf:params:xml:ns:dialog-info' version='1' state='full' entity='a b'/>",
       "Invalid uri"},
      {DialogInfoDocument("<dialog/>"), "Invalid id attribute"},
      {DialogInfoDocument("<h:history/>"), "Invalid ref attribute"},
      {DialogInfoDocument("<dialog id='d'><duration> 12s </duration></dialog>"), "Invalid duration attribute"},
      {DialogInfoDocument("<dialog id='d'><target uri='::'/></dialog>"), "Invalid uri"},
      {DialogInfoDocument("<dialog id='d'><remote><identity>no uri</identity></remote></dialog>"), "Invalid uri"},
      {"<dialog-info xmlns='urn:other' version='1' state='full' entity='sip:a@b'/>",
       "DialogInfoContents::parse, invalid dialog-info document!"},
  };
  for (const auto& c : cases) {
    const auto body = Received<DialogInfoContents>(c.document);
    try {
      body.GetVersion();
      // Does not end the test, so the remaining cases run as well.
      ADD_FAILURE() << "no exception: " << c.document;
    } catch (const XMLSAX::ParseException& e) {
      EXPECT_EQ(e.what(), c.error) << c.document;
    }
  }
  // The dialog is never closed, so the document is not well formed. GetState starts the parse
  // here, as GetVersion does elsewhere.
  EXPECT_THROW(Received<DialogInfoContents>(DialogInfoDocument("<dialog id='d'>")).GetState(), XMLSAX::ParseException);
  // A bad party in a history surfaces as resip's exception, not as XMLSAX::ParseException like a
  // bad identity, so a caller has to expect both types.
  EXPECT_THROW(Dialogs(DialogInfoDocument("<dialog id='d'/><h:history ref='d'><h:parked>no uri</h:parked></h:history>")),
               resip::ParseException);
}

TEST(DialogInfoContentsTest, AnEmptyDocumentAndAnUnparsedBody) {
  const auto empty = Received<DialogInfoContents>(DialogInfoDocument(""));
  EXPECT_EQ(empty.GetVersion(), 7);
  EXPECT_EQ(empty.GetState(), DialogInfoContents::partial);
  EXPECT_TRUE(empty.GetDialogs().empty());
  // The document does hold a dialog, but nothing has parsed this body yet, so the map is empty.
  EXPECT_TRUE(Received<DialogInfoContents>(kTrying).GetDialogs().empty());
}

TEST(DialogInfoContentsTest, ACopyKeepsEverything) {
  const auto body = Received<DialogInfoContents>(kConfirmed);
  // Parses before the copy is made, so the copy is taken from a body that already holds its
  // dialogs.
  body.GetVersion();
  const auto copy = body.clone();
  const auto& dialogs = dynamic_cast<const DialogInfoContents&>(*copy);
  EXPECT_EQ(dialogs.GetVersion(), 1);
  EXPECT_EQ(dialogs.GetDialogs().size(), 1u);
}

}  // namespace
