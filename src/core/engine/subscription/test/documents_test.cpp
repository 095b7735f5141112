// What a presentity and a dialog state make of the documents they are fed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/subscription/dialogs.h"
#include "engine/subscription/isubscription.h"
#include "engine/subscription/presentity.h"
#include "list_notify.h"
#include "sip_manager/bodies/dialog_info_contents.h"

namespace {

using namespace subscriptiontest;


// Callers pass the result as .get() within one statement. The body therefore lives only until that
// statement ends, and the pointer given to Update must not be used after the call.
std::unique_ptr<resip::Contents> PidfBody(const std::string& text) { return MakeBody("application", "pidf+xml", text); }

// Wraps a fragment in a presence root that declares the dm, rpid, caps and vx prefixes. The
// fragment goes in verbatim, so it has to be well-formed XML and use no other prefix, or the
// document stops being namespace-valid. The entity is the same address as kBob.
std::string Document(const std::string& inside) {
  return "<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
         "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" "
         "xmlns:caps=\"urn:ietf:params:xml:ns:pidf:caps\" xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" "
         "entity=\"sip:bob@example.com\">" +
         inside + "</presence>";
}

// The device id links this service to the Device() of the same id. The MESSAGE capability makes
// the service count for the idle state; the "no message service" row below leaves it out to show
// the difference.
std::string MessageTuple(const std::string& id, const std::string& device) {
  return "<tuple id=\"" + id + "\"><status><basic>open</basic></status><dm:deviceID>" + device +
         "</dm:deviceID><caps:servcaps><caps:methods><caps:supported><caps:MESSAGE/></caps:supported></caps:methods>"
         "</caps:servcaps></tuple>";
}

// An empty input leaves out the user-input element altogether, which makes a device whose input is
// unknown rather than one with an empty value.
std::string Device(const std::string& id, const std::string& input) {
  return "<dm:device id=\"" + id + "\"><dm:deviceID>" + id + "</dm:deviceID>" +
         (input.empty() ? "" : "<rpid:user-input>" + input + "</rpid:user-input>") + "</dm:device>";
}

TEST(PresentityTest, WithoutADocumentEveryGetterAnswersItsDefault) {
  mdl::Presentity presentity{resip::Uri(resip::Data(kBob))};
  EXPECT_EQ(presentity.GetActivity(), L"");
  EXPECT_EQ(presentity.GetNote(), L"");
  EXPECT_FALSE(presentity.IsOpen());
  EXPECT_FALSE(presentity.IsIdle());
  EXPECT_FALSE(presentity.IsIntercomCapable());
  std::wstring text;
  EXPECT_FALSE(presentity.GetTrimmedPersonText(text));
  mdl::Presentity::Fields fields;
  presentity.GetFields(fields);
  EXPECT_TRUE(fields.empty());
}

// A document that does not read, or a body of another kind, keeps the last
// good document; each good one fires changed, also when nothing differs.
TEST(PresentityTest, KeepsItsLastGoodDocumentAndTellsEveryGoodOne) {
  mdl::Presentity presentity{resip::Uri(resip::Data(kBob))};
  int changes = 0;
  auto changed = presentity.ConnectOnChanged([&] { ++changes; });
  presentity.Update(PidfBody(Pidf(kBob, "busy", "in a call")).get());
  presentity.Update(PidfBody(Pidf(kBob, "busy", "in a call")).get());
  EXPECT_EQ(changes, 2);
  // The text breaks off inside a tag, so parsing has to fail. The type of the exception is left
  // open here, unlike that of the wrong media type in the next check.
  EXPECT_ANY_THROW(presentity.Update(PidfBody("<presence><tuple id=").get()));
  EXPECT_THROW(presentity.Update(MakeBody("application", "dialog-info+xml", "<dialog-info/>").get()),
               mdl::ISubscription::UnknownMediaTypeException);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(presentity.GetActivity(), L"busy");
  EXPECT_EQ(presentity.GetNote(), L"in a call");
  // The end of the subscription leaves the presence document in place. The dialog state behaves
  // differently: its Terminate empties it.
  presentity.Terminate(481, L"");
  EXPECT_EQ(presentity.GetActivity(), L"busy");
  // A NOTIFY without a body: the server has nothing of bob any more.
  presentity.Update(nullptr);
  // The empty body counts as news too: two good documents and this one make three, while the two
  // refused bodies added nothing.
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(presentity.HasDocument());
  EXPECT_EQ(presentity.GetActivity(), L"");
}

// The two flags are the return values expected of the getters. Where a flag is false, the text
// beside it has to be the preset value, because the getter must leave its argument alone.
struct ExchangeRow {
  const char* text;
  bool trimmed;
  const wchar_t* trimmedText;
  bool braced;
  const wchar_t* bracedText;
};

class ExchangeTextTest : public testing::TestWithParam<ExchangeRow> {};

TEST_P(ExchangeTextTest, SplitsThePersonsTextAtItsBraces) {
  const ExchangeRow& row = GetParam();
  mdl::Presentity presentity{resip::Uri(resip::Data(kBob))};
  presentity.Update(
      PidfBody(Document(std::string("<dm:person id=\"p\"><vx:exchange>") + row.text + "</vx:exchange></dm:person>"))
          .get());
  // Both strings start with a marker no row's text contains, so a getter that clears or overwrites
  // its argument while returning false is caught.
  std::wstring trimmed = L"unchanged";
  std::wstring braced = L"unchanged";
  EXPECT_EQ(presentity.GetTrimmedPersonText(trimmed), row.trimmed);
  EXPECT_EQ(trimmed, row.trimmedText);
  EXPECT_EQ(presentity.GetBracedPersonText(braced), row.braced);
  EXPECT_EQ(braced, row.bracedText);
}

// The trimmed text ends right before the opening brace and keeps the space there. In "a}b{c" the
// closing brace comes before any opening one and is plain text, and the brace that is never closed
// runs to the end, which gives "a}b" and "c".
INSTANTIATE_TEST_SUITE_P(Texts, ExchangeTextTest,
                         testing::Values(ExchangeRow{"Meeting {Room 4}", true, L"Meeting ", true, L"Room 4"},
                                         ExchangeRow{"Meeting", true, L"Meeting", false, L"unchanged"},
                                         ExchangeRow{"a}b{c", true, L"a}b", true, L"c"}));

struct IdleRow {
  const char* name;
  std::string inside;
  bool idle;
};

class IdleTest : public testing::TestWithParam<IdleRow> {};

TEST_P(IdleTest, IsIdleWhenEveryKnownInputOfItsMessageDevicesIs) {
  mdl::Presentity presentity{resip::Uri(resip::Data(kBob))};
  presentity.Update(PidfBody(Document(GetParam().inside)).get());
  EXPECT_EQ(presentity.IsIdle(), GetParam().idle) << GetParam().name;
}

// One active device among the message devices is enough to make bob not idle, and a device without
// a known input does not make him idle either. In the last row d1 is idle, but its only service
// offers no MESSAGE, so d1 is not considered.
INSTANTIATE_TEST_SUITE_P(
    Devices, IdleTest,
    testing::Values(IdleRow{"idle", MessageTuple("t1", "d1") + Device("d1", "idle"), true},
                    IdleRow{"idle and active",
                            MessageTuple("t1", "d1") + MessageTuple("t2", "d2") + Device("d1", "idle") +
                                Device("d2", "active"),
                            false},
                    IdleRow{"no input known", MessageTuple("t1", "d1") + Device("d1", ""), false},
                    IdleRow{"no message service",
                            "<tuple id=\"t1\"><status><basic>open</basic></status><dm:deviceID>d1</dm:deviceID>"
                            "</tuple>" +
                                Device("d1", "idle"),
                            false}));

struct BasicRow {
  const char* name;
  std::string inside;
  mdl::IPresentity::Basic basic;
};

class BasicStatusTest : public testing::TestWithParam<BasicRow> {};

// A standard phone's presence is its services' basic status alone.
TEST_P(BasicStatusTest, AnyOpenServiceIsOpenAndOnlyClosedOnesAreClosed) {
  mdl::Presentity presentity{resip::Uri(resip::Data(kBob))};
  // Before the first document the status is the same Unknown that a document without a basic
  // status gives.
  EXPECT_EQ(presentity.GetBasicStatus(), mdl::IPresentity::Basic::Unknown);
  presentity.Update(PidfBody(Document(GetParam().inside)).get());
  EXPECT_EQ(presentity.GetBasicStatus(), GetParam().basic) << GetParam().name;
}

// An empty basic still writes the status element, only without a basic child, so the service
// exists but says nothing of being open or closed.
std::string Tuple(const std::string& id, const std::string& basic) {
  return "<tuple id=\"" + id + "\"><status>" + (basic.empty() ? "" : "<basic>" + basic + "</basic>") +
         "</status></tuple>";
}

// An open service outweighs a closed one listed before it. A silent service has no weight: closed
// and silent stays Closed, and silent alone is Unknown, just like a document with no service.
INSTANTIATE_TEST_SUITE_P(
    Services, BasicStatusTest,
    testing::Values(BasicRow{"open", Tuple("t1", "open"), mdl::IPresentity::Basic::Open},
                    BasicRow{"closed", Tuple("t1", "closed"), mdl::IPresentity::Basic::Closed},
                    BasicRow{"closed and open", Tuple("t1", "closed") + Tuple("t2", "open"),
                             mdl::IPresentity::Basic::Open},
                    BasicRow{"closed and silent", Tuple("t1", "closed") + Tuple("t2", ""),
                             mdl::IPresentity::Basic::Closed},
                    BasicRow{"a status without basic", Tuple("t1", ""), mdl::IPresentity::Basic::Unknown},
                    BasicRow{"no service", "<dm:person id=\"p\"/>", mdl::IPresentity::Basic::Unknown}));

// Services a and b both carry intercom=true, and b wins as the later one. Service c comes last but
// writes TRUE in capitals, which does not count, so the host is phone.example.com and not
// pc.example.com.
TEST(PresentityTest, TheIntercomOfTheLastServiceThatOffersOneWins) {
  mdl::Presentity presentity{resip::Uri(resip::Data(kBob))};
  presentity.Update(PidfBody(Document("<tuple id=\"a\"><status><basic>open</basic></status><contact>"
                                      "sip:bob@example.com;intercom=true</contact></tuple>"
                                      "<tuple id=\"b\"><status><basic>open</basic></status><contact>"
                                      "sip:bob@phone.example.com;intercom=true</contact></tuple>"
                                      "<tuple id=\"c\"><status><basic>open</basic></status><contact>"
                                      "sip:bob@pc.example.com;intercom=TRUE</contact></tuple>"))
                        .get());
  resip::Uri intercom;
  ASSERT_TRUE(presentity.GetIntercomUri(intercom));
  EXPECT_EQ(intercom.host().str(), "phone.example.com");
}

// --- the dialog state of one address ---------------------------------------

std::unique_ptr<resip::Contents> DialogBody(int version, bool full,
                                            const std::vector<std::pair<std::string, std::string>>& dialogs) {
  return MakeBody("application", "dialog-info+xml", DialogInfoDocument(kBob, version, full, dialogs));
}

// Writes each signal into one list of notes, so the tests can check the order across the three
// kinds as well as the content. The constructor body may connect to dialogs although it is
// declared further down, since members are initialized before that body runs. The connections are
// declared last and so are destroyed before the notes and the dialogs.
class DialogsTest : public testing::Test {
 protected:
  DialogsTest() {
    added_ = dialogs.ConnectOnDialogAdded([this](const mdl::DialogInfo& d) { Note("added", d); });
    updated_ = dialogs.ConnectOnDialogUpdated([this](const mdl::DialogInfo& d) { Note("updated", d); });
    removed_ = dialogs.ConnectOnDialogRemoved([this](const mdl::DialogInfo& d) { Note("removed", d); });
    body_ = dialogs.ConnectOnUpdated([this](const resip::Contents*) { ++bodies; });
  }
  void Note(const char* what, const mdl::DialogInfo& dialog) {
    notes.push_back(std::string(what) + " " + brisol::WideToUtf8(dialog.id));
  }

  mdl::Dialogs dialogs{resip::Uri(resip::Data(kBob))};
  std::vector<std::string> notes;
  int bodies = 0;
  mdl::Dialogs::DialogSignal::Connection added_, updated_, removed_;
  mdl::Dialogs::BodySignal::Connection body_;
};

TEST_F(DialogsTest, AppliesDocumentsInTheOrderOfTheirVersions) {
  // With no earlier document there is no gap to find, so even a partial one of version 7 is taken
  // as the start.
  dialogs.Update(DialogBody(7, false, {{"a", "early"}, {"b", "confirmed"}}).get());
  EXPECT_EQ(notes, (std::vector<std::string>{"added a", "added b"}));
  notes.clear();
  // Version 8 is missing between 7 and 9, and a partial document cannot make up for it. It throws
  // before anything is applied, so the version stays 7 and no signal fires.
  EXPECT_THROW(dialogs.Update(DialogBody(9, false, {{"a", "confirmed"}}).get()),
               mdl::Dialogs::DialogInvalidVersionException);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(dialogs.GetVersion(), 7);
  // The same version 9 is taken when it is full, because it needs no predecessor. Dialog a is
  // still early and gives no note; b is not listed and is removed.
  dialogs.Update(DialogBody(9, true, {{"a", "early"}}).get());
  EXPECT_EQ(notes, std::vector<std::string>{"removed b"});
  notes.clear();
  // A version below the current 9 is passed over without an exception. Had its empty list been
  // applied, a would have been removed.
  dialogs.Update(DialogBody(5, true, {}).get());
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(dialogs.GetVersion(), 9);
  // The terminated state is first told as an update and only then as a removal, so a listener sees
  // the final state of the dialog before it goes.
  dialogs.Update(DialogBody(10, false, {{"a", "terminated"}}).get());
  EXPECT_EQ(notes, (std::vector<std::string>{"updated a", "removed a"}));
  EXPECT_TRUE(dialogs.GetDialogs().empty());
  // The old and the refused document were told as bodies too, but not the
  // gap.
  EXPECT_EQ(bodies, 4);
}

// A server lists a dialog that ended for a while after its end, in every
// full document it sends: each one, taken for a new dialog, made the call
// list build a row for it and pull it down again.
TEST_F(DialogsTest, ADialogFirstSeenEndedIsNeitherAddedNorRemoved) {
  dialogs.Update(DialogBody(1, true, {{"a", "confirmed"}, {"x", "terminated"}}).get());
  dialogs.Update(DialogBody(2, true, {{"a", "confirmed"}, {"x", "terminated"}}).get());
  dialogs.Update(DialogBody(3, false, {{"y", "terminated"}}).get());
  EXPECT_EQ(notes, std::vector<std::string>{"added a"});
  EXPECT_EQ(dialogs.GetDialogs().size(), 1u);
  // Dialog a was known, so its end is told in full as an update and a removal. Dialog x was never
  // added, and its end stays silent in this document too.
  dialogs.Update(DialogBody(4, true, {{"a", "terminated"}, {"x", "terminated"}}).get());
  EXPECT_EQ(notes, (std::vector<std::string>{"added a", "updated a", "removed a"}));
  EXPECT_TRUE(dialogs.GetDialogs().empty());
}

TEST_F(DialogsTest, AnEndForgetsEveryDialogSilentlyAndTakesAnyVersionAfter) {
  dialogs.Update(DialogBody(3, true, {{"a", "confirmed"}}).get());
  std::vector<long> ends;
  auto ended = dialogs.ConnectOnTerminated([&](long code, const std::wstring&) { ends.push_back(code); });
  notes.clear();
  // Unlike a dialog missing from a full document, the dialogs dropped here fire no removed signal;
  // the terminated signal with its code is all a listener gets.
  dialogs.Terminate(0, L"nonotifycheck");
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(dialogs.GetDialogs().empty());
  EXPECT_EQ(ends, std::vector<long>{0});
  // A partial version 1 after version 3 would be out of date, but the end has also reset the
  // version, so it starts afresh.
  dialogs.Update(DialogBody(1, false, {{"b", "trying"}}).get());
  EXPECT_EQ(notes, std::vector<std::string>{"added b"});
  // A NOTIFY without a body: the server has no dialog of bob any more.
  dialogs.Update(nullptr);
  // An empty body does fire removed for each dialog it takes away, in contrast to Terminate. The
  // version 1 used just before is then accepted once more.
  EXPECT_EQ(notes, (std::vector<std::string>{"added b", "removed b"}));
  dialogs.Update(DialogBody(1, true, {{"c", "early"}}).get());
  EXPECT_EQ(dialogs.GetDialogs().size(), 1u);
}

// Pins the exact text, including the space after the event's comma and the two parameter lists,
// which are printed even when empty. The event localBye is written as local_bye.
TEST(DialogInfoTest, ItsLogTextHasOneItemALine) {
  mdl::DialogInfo dialog(L"d1");
  dialog.callId = L"c1";
  dialog.event = mdl::DialogInfo::localBye;
  std::wostringstream text;
  text << dialog;
  EXPECT_EQ(text.str(), L"{\n\tid: d1,\n\tcallId: c1,\n\tevent: local_bye, \n\tlocalTargetParams: [\n\t],\n"
                        L"\tremoteTargetParams: [\n\t],\n}\n");
  mdl::DialogInfo coded = dialog;
  coded.code = 486;
  coded.local.target = resip::Uri(resip::Data("sip:x@example.com"));
  // Equality ignores the code and the local target, both of which differ here. A differing remote
  // target parameter does break it.
  EXPECT_TRUE(coded == dialog);
  coded.remote.targetParameters[L"device-call-id"] = L"7";
  EXPECT_FALSE(coded == dialog);
}

}  // namespace
