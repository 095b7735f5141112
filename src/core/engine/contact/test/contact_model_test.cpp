// The contact family over a real vCard cache and HTTP against the fake
// server; presentities and dialog states fed documents as the list
// subscriptions hand them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "contact_rig.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/http/http_manager.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/presentity.h"
#include "engine/vcardcache/vcard_cache.h"
#include "fixtures/fake_server/fake_server.h"
#include "resip/contents.h"
#include "resip/data.h"
#include "resip/mime.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeAnswer;

// The prefixes are spelt as RdfVcardContent expects them. Both arguments go in unescaped, so they
// must already be valid XML text. Without a photo the PHOTO element is left out altogether, which
// gives a card with no picture to load.
std::string ServerCard(const std::string& name, const std::string& photo = "") {
  return "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:vCard=\"http://www.w3.org/2001/vcard-rdf/3.0#\"><rdf:Description><vCard:FN>" +
         name + "</vCard:FN>" +
         (photo.empty() ? "" : "<vCard:PHOTO rdf:resource=\"" + photo + "\" vCard:TYPE=\"image/jpeg\"/>") +
         "</rdf:Description></rdf:RDF>";
}

// The account, its settings and the vCard cache are wired to a fake server, so the contacts under
// test run their real fetching and caching code.
class ContactModelTest : public ::testing::Test {
 protected:
  ContactModelTest() {
    settings_.dataDirectory = brisol::Utf8ToWide((temp_.Path() / "data").string());
    settings_.values[L"/server/user-name"] = L"alice";
    settings_.values[L"/server/user-pwd"] = L"pw";
    // The server address is the fake server's own, so URLs made with Url() share its origin and
    // MakeServerRequest uses the account for them.
    settings_.values[L"/server/address"] = Url("");
    account_.Configure("example.org", server_.Url(""));
    account_.vcardCache = &cache_;
    // The host of this address is the one that RemoteListContact::IdentityOf gives to a preferred
    // tel URI.
    account_.addressOfRecord.emplace(resip::Data("sip:alice@example.org"));
  }

  std::wstring Url(const std::string& path) const { return brisol::Utf8ToWide(server_.Url(path)); }
  std::size_t Requests(const std::string& path) const { return server_.RequestsTo(path).size(); }

  // A presentity with a presence document: its vCard reference, e-mail,
  // organisation and preferred URI as the list gives them.
  static boost::shared_ptr<mdl::Presentity> Presentity(const std::string& uri, const std::wstring& name,
                                                       const std::wstring& card, const std::string& preferred = "",
                                                       const std::wstring& email = L"") {
    auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data(uri)));
    presentity->SetName(name);
    // The name is set before the document is fed, so that a contact built on the result finds
    // both.
    Feed(*presentity, card, preferred, email);
    return presentity;
  }
  // A presence document as the server writes it, read as a NOTIFY's body is.
  static void Feed(mdl::Presentity& presentity, const std::wstring& card, const std::string& preferred = "",
                   const std::wstring& email = L"") {
    // Escapes the two characters that would break element text: "?a=1&b=2" becomes "?a=1&amp;b=2".
    // Only the card URL passes through it; the preferred URI and the e-mail address must not
    // contain them.
    const auto escaped = [](const std::string& text) {
      std::string out;
      for (char c : text) out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
      return out;
    };
    std::string person;
    if (!card.empty()) person += "<c:card>" + escaped(brisol::WideToUtf8(card)) + "</c:card>";
    if (!preferred.empty()) person += "<vx:preferred-uri>" + preferred + "</vx:preferred-uri>";
    // The organisation comes along with the e-mail address, so a test that passes an address can
    // also expect the company "Brisol".
    if (!email.empty()) {
      person += "<vx:field id=\"vCard:EMAIL\">" + brisol::WideToUtf8(email) +
                "</vx:field><vx:field id=\"vCard:Orgname\">Brisol</vx:field>";
    }
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
        "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" xmlns:c=\"urn:ietf:params:xml:ns:pidf:cipid\" "
        "xmlns:vx=\"urn:brisol:params:xml:ns:pidf:vozerudiv\" entity=\"" +
        resip::Data::from(presentity.GetUri()).str() +
        "\"><tuple id=\"t1\"><status><basic>open</basic></status></tuple><dm:person id=\"p\">" + person +
        "</dm:person></presence>";
    // createContents picks the body class from the MIME type and returns an owning pointer;
    // release hands that ownership to the shared pointer which the presentity receives.
    presentity.Update(boost::shared_ptr<const mdl::PidfContents>(dynamic_cast<mdl::PidfContents*>(
        resip::Contents::createContents(resip::Mime("application", "pidf+xml"), resip::Data(text)).release())));
  }

  // The order of these members matters: the server takes the temporary directory, the engine takes
  // the HTTP manager, and the account and cache take references to what stands above them.
  // Destruction runs the other way round, so the cache goes before the account and timers it
  // refers to.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "tests");
  httptest::FakeEngine engine_{http_};
  contacttest::Settings settings_;
  contacttest::Account account_{engine_, settings_};
  testsupport::ManualTimerSource timers_;
  mdl::VcardCache cache_{account_, timers_};
};

// Follows a card from the first request to a second contact's cache hit, then contrasts an
// identity given field by field, which is asserted, with one read from a name-address, which is
// not.
TEST_F(ContactModelTest, AnIndividualsCardComesFromTheServerOnceThenFromTheCache) {
  server_.Script("GET", "/vozerudiv/getvcard", FakeAnswer(200, ServerCard("Bob Sandbox", server_.Url("/photo/bob.jpg"))));
  server_.Script("GET", "/photo/bob.jpg", FakeAnswer(200, "JPEG bytes"));

  // An explicit identity with an address has a card on the server.
  const mdl::RemoteId explicitBob(L"", L"bob@example.org", L"", L"", false);
  resip::NameAddr bobAddress(resip::Data("\"Robert\" <sip:bob@example.org>"));
  mdl::IndividualContact bob(&account_, bobAddress, explicitBob);
  // The address becomes a query value, so its "@" is written as %40.
  EXPECT_EQ(bob.GetVcardUrl(), Url("/vozerudiv/getvcard?id=bob%40example.org"));
  int changes = 0;
  const auto connection = bob.ConnectOnChanged([&changes] { ++changes; });
  // The first call returns null and starts the fetch; the answer can arrive once the loop below
  // runs.
  EXPECT_EQ(bob.GetContactInfo(mdl::Contact::Full), nullptr);
  EXPECT_EQ(bob.GetContactInfo(mdl::Contact::Full), nullptr);  // one fetch at a time
  ASSERT_TRUE(testsupport::RunLoopUntil([&changes] { return changes > 0; }));
  // The card and its picture are two requests but give a single change, and by then the picture's
  // bytes are in the record.
  EXPECT_EQ(changes, 1);
  ASSERT_NE(bob.GetContactInfo(mdl::Contact::Basic), nullptr);
  EXPECT_EQ(bob.GetContactInfo(mdl::Contact::Basic)->image, "JPEG bytes");
  EXPECT_EQ(bob.GetDisplayName(), L"Robert");  // the explicit identity's own name wins
  EXPECT_EQ(Requests("/vozerudiv/getvcard"), 1u);
  // The credentials went to the server only, the picture too (same origin).
  EXPECT_EQ(server_.RequestsTo("/photo/bob.jpg").size(), 1u);

  // A second contact of the same person reads the cache.
  mdl::IndividualContact again(&account_, bobAddress, explicitBob);
  // No loop runs between creating this contact and reading its record, so the data cannot have
  // come from a new answer. The request counts below, still at 1, confirm it.
  const mdl::ContactInfo* record = again.GetContactInfo(mdl::Contact::Full);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->displayName, L"Bob Sandbox");
  EXPECT_EQ(record->image, "JPEG bytes");
  EXPECT_EQ(Requests("/vozerudiv/getvcard"), 1u);
  EXPECT_EQ(Requests("/photo/bob.jpg"), 1u);

  // An identity from a SIP header shows the card's name over its own.
  mdl::RemoteId fromHeader(bobAddress, false);
  mdl::IndividualContact caller(&account_, bobAddress, fromHeader);
  EXPECT_EQ(caller.GetVcardUrl(), L"");  // not explicit: no card of its own
  EXPECT_EQ(caller.GetContactInfo(mdl::Contact::Full), nullptr);
  // With no record to draw on, the name is the one in the name-address.
  EXPECT_EQ(caller.GetDisplayName(), L"Robert");
}

TEST_F(ContactModelTest, ACachedCardThatDoesNotReadIsDroppedAndFetchedAgain) {
  server_.Script("GET", "/vozerudiv/getvcard", FakeAnswer(200, ServerCard("Carol")));
  const mdl::RemoteId carol(L"", L"carol@example.org", L"", L"", false);
  // The text is not well-formed, so converting it fails. It is stored under the address and URL
  // that the contact will look up, since a different key would be a plain cache miss and would not
  // exercise the recovery.
  cache_.WriteVcard(L"carol@example.org", Url("/vozerudiv/getvcard?id=carol%40example.org"), "<rdf:RDF><broken");
  mdl::IndividualContact contact(&account_, resip::NameAddr(resip::Data("sip:carol@example.org")), carol);
  int changes = 0;
  const auto connection = contact.ConnectOnChanged([&changes] { ++changes; });
  // The broken entry counts as no card: the call returns null and a fetch begins, as it would with
  // an empty cache.
  EXPECT_EQ(contact.GetContactInfo(mdl::Contact::Full), nullptr);
  ASSERT_TRUE(testsupport::RunLoopUntil([&changes] { return changes > 0; }));
  EXPECT_EQ(contact.GetContactInfo(mdl::Contact::Full)->displayName, L"Carol");
  // The fetched text has replaced the broken one under the same key, so a later contact can read
  // it.
  EXPECT_EQ(cache_.ReadVcard(L"carol@example.org", Url("/vozerudiv/getvcard?id=carol%40example.org")),
            ServerCard("Carol"));
}

TEST_F(ContactModelTest, AListEntryGivesItsPresenceDataThenItsCardAndPicture) {
  // The delay keeps the card outstanding, so the calls made before the loop runs find a fetch in
  // progress.
  server_.Script("GET", "/vozerudiv/getvcard", FakeAnswer(200, ServerCard("Dave", server_.Url("/photo/dave.jpg"))).Delay(200));
  server_.Script("GET", "/photo/dave.jpg", FakeAnswer(200, "dave"));
  const auto presentity = Presentity("sip:dave@example.org", L"Dave", Url("/vozerudiv/getvcard?id=dave"), "",
                                     L"dave@example.org");
  mdl::RemoteListContact dave(&account_, presentity->GetUri(), presentity);
  int changes = 0;
  const auto connection = dave.ConnectOnChanged([&changes] { ++changes; });

  // The basic record is built from the presence document, so it is there at once, before the card
  // has been requested.
  const mdl::ContactInfo* basic = dave.GetContactInfo(mdl::Contact::Basic);
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(basic->email, L"dave@example.org");
  EXPECT_EQ(basic->company, L"Brisol");
  EXPECT_EQ(dave.GetRecordState(), mdl::ListContact::BasicRecord);
  // A level passed by number, here 3, gives null even though the basic record already exists.
  EXPECT_EQ(dave.GetContactInfo(static_cast<mdl::Contact::ContactInfoLevel>(3)), nullptr);

  EXPECT_EQ(dave.GetContactInfo(mdl::Contact::Full), nullptr);
  EXPECT_EQ(dave.GetContactInfo(mdl::Contact::Full), nullptr);  // "Waiting for VCard fetch"
  ASSERT_TRUE(testsupport::RunLoopUntil([&changes] { return changes > 0; }));
  const mdl::ContactInfo* full = dave.GetContactInfo(mdl::Contact::Full);
  ASSERT_NE(full, nullptr);
  // The name now comes from the card, and the picture has been loaded as well, although one change
  // was enough to end the wait.
  EXPECT_EQ(full->displayName, L"Dave");
  EXPECT_EQ(full->image, "dave");
  EXPECT_EQ(Requests("/vozerudiv/getvcard"), 1u);

  // Another list's entry of the same person: the card from the cache, the
  // picture too; with the picture not cached, null until it is loaded.
  mdl::RemoteListContact cached(&account_, presentity->GetUri(), presentity);
  ASSERT_NE(cached.GetContactInfo(mdl::Contact::Full), nullptr);
  EXPECT_EQ(Requests("/vozerudiv/getvcard"), 1u);

  // This cache is given the card but not the picture, which separates the two fetches: the contact
  // must load the picture while the count of card requests stays at 1.
  mdl::VcardCache fresh(account_, timers_);
  fresh.WriteVcard(L"dave@example.org", Url("/vozerudiv/getvcard?id=dave"), ServerCard("Dave", server_.Url("/photo/dave.jpg")));
  account_.vcardCache = &fresh;
  mdl::RemoteListContact noPicture(&account_, presentity->GetUri(), presentity);
  int pictures = 0;
  const auto pictureConnection = noPicture.ConnectOnChanged([&pictures] { ++pictures; });
  EXPECT_EQ(noPicture.GetContactInfo(mdl::Contact::Full), nullptr);
  ASSERT_TRUE(testsupport::RunLoopUntil([&pictures] { return pictures > 0; }));
  EXPECT_EQ(noPicture.GetContactInfo(mdl::Contact::Full)->image, "dave");
  EXPECT_EQ(Requests("/vozerudiv/getvcard"), 1u);
  // The fixture's account outlives the local cache, so its pointer is put back before that cache
  // is destroyed.
  account_.vcardCache = &cache_;
}

// Checks that the identity to call moves with the preferred URI while the entry's own identity
// stays put, and what remains once the presentity is terminated.
TEST_F(ContactModelTest, ARemoteEntryFollowsItsPresenceAndOutlivesIt) {
  const auto presentity = Presentity("sip:erik@example.org", L"Erik", L"", "tel:+4612345");
  mdl::RemoteListContact erik(&account_, presentity->GetUri(), presentity);
  // The preferred tel URI, at the account's own host, is the number to call;
  // the entry stays the entry.
  EXPECT_EQ(erik.GetPhoneNumber(), L"+4612345");
  EXPECT_EQ(erik.GetDisplayName(), L"Erik");
  // The entry's own identity is built without looking at the preferred URI, so the tel number
  // leaves no trace in it.
  EXPECT_EQ(erik.GetRemoteId().GetAddress(), L"erik@example.org");
  EXPECT_EQ(erik.GetEntryAddress(), L"erik@example.org");
  EXPECT_EQ(erik.GetId(), L"sip:erik@example.org");

  int changes = 0;
  const auto connection = erik.ConnectOnChanged([&changes] { ++changes; });
  Feed(*presentity, L"", "sip:erik.mobile@example.org");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(erik.GetAddress(), L"erik.mobile@example.org");
  // The same document gives an equal identity, the same name and the same card URL, so
  // OnPresenceChanged emits nothing.
  Feed(*presentity, L"", "sip:erik.mobile@example.org");
  EXPECT_EQ(changes, 1);  // nothing new

  // The list ended the presentity: a remote entry keeps showing it, a plain
  // list contact forgets it.
  mdl::ListContact plain(&account_, erik.GetRemoteId(), presentity, L"sip:erik@example.org");
  presentity->Terminate(0, L"");
  EXPECT_EQ(erik.GetPresentity(), presentity);
  EXPECT_EQ(plain.GetPresentity(), nullptr);
  EXPECT_TRUE(plain.IsPresentityLost());
}

// Dialog state reaches the contact through SetDialogs, apart from its presentity; the test then
// drives that state directly with dialog-info documents.
TEST_F(ContactModelTest, AListEntrysDialogStateIsTheOneTheListHandsIt) {
  const auto presentity = Presentity("sip:frida@example.org", L"Frida", L"");
  mdl::RemoteListContact frida(&account_, presentity->GetUri(), presentity);
  std::vector<std::string> events;
  const auto changed = frida.ConnectOnDialogsChanged([&events] { events.push_back("changed"); });
  const auto ended = frida.ConnectOnDialogsEnded([&events] { events.push_back("ended"); });
  EXPECT_FALSE(frida.HasActiveDialogs());

  auto dialogs = boost::make_shared<mdl::Dialogs>(presentity->GetUri());
  frida.SetDialogs(dialogs);
  // Each document carries the full state, so it stands alone and the second needs no merging with
  // the first. The version must rise from one to the next, here 0 and then 1, for the later
  // document to count as newer.
  const auto document = [](int version, const char* state) {
    return resip::Contents::createContents(
        resip::Mime("application", "dialog-info+xml"),
        resip::Data("<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"" +
                    std::to_string(version) +
                    "\" state=\"full\" entity=\"sip:frida@example.org\"><dialog id=\"d1\"><state>" + state +
                    "</state></dialog></dialog-info>"));
  };
  // The temporary owns the parsed body until the end of the statement, so the raw pointer is valid
  // throughout Update.
  dialogs->Update(document(0, "confirmed").get());
  EXPECT_TRUE(frida.HasActiveDialogs());
  // A dialog that is still listed but terminated does not count as active.
  dialogs->Update(document(1, "terminated").get());
  EXPECT_FALSE(frida.HasActiveDialogs());
  dialogs->Terminate(0, L"");
  // The local variable still owns the Dialogs object, so an expired pointer here means that the
  // contact has let go of it, not that the object is gone.
  EXPECT_TRUE(frida.GetDialogs().expired());
  // Pins the number and order of signals over the four calls, from SetDialogs to Terminate: three
  // changes, with the end reported last.
  EXPECT_EQ(events, (std::vector<std::string>{"changed", "changed", "changed", "ended"}));
}

}  // namespace
