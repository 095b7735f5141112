/*
 * Pins the text form of the contact documents: what the writers emit, character for character, and
 * what the readers take, skip or refuse. The tests call the free parse and write functions
 * directly, with no server, and share only the namespace constant. The readers differ on
 * purpose-relevant points checked here: how they match "true", how they treat a foreign root
 * element, and whether a broken text gives false or an exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/contactmanager/contact_documents.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

using namespace mdl::contact;

// A std::string, not a bare literal, so that the expected texts can be joined around it with +.
const std::string kNs = "urn:brisol:params:xml:ns:contacts:3.4";

TEST(ContactDocuments, APersonalContactIsWrittenExactly) {
  // The id and the default list flag are written even when unset; the other empty fields leave no
  // element at all.
  ContactDocument empty;
  EXPECT_EQ(WriteContactDocument(empty),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><personal_contact xmlns=\"" + kNs +
                "\" xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                "xmlns:vCard=\"http://www.w3.org/2001/vcard-rdf/3.0#\"><cid></cid>"
                "<showInDefaultContactList>false</showInDefaultContactList></personal_contact>");

  ContactDocument full;
  full.contactId = L"c1";
  // The ampersand and angle brackets come out as entities, while the quotes in the last name stay
  // as they are in element text.
  full.firstName = L"Anna & <Bo>";
  full.lastName = L"Berg \"B\"";
  full.company = L"Brisol";
  full.street = L"Storgatan 1";
  full.ownerType = L"PERSONAL";  // never written
  full.showInDefaultContactList = true;
  full.contactStatus = L"VIP";
  // The two numbers fill different fields: an empty number, short number or type is left out, but
  // preferredNumber is written for both, true or false.
  PhoneNumber work;
  work.number = L"+4611";
  work.type = L"WORK";
  work.preferred = true;
  PhoneNumber shortNumber;
  shortNumber.abbreviatedNumber = L"12";
  full.phoneNumbers = {work, shortNumber};
  const std::string text = WriteContactDocument(full);
  // Cuts off the prolog and the root's start tag, which the empty document has already checked.
  const std::string body = text.substr(text.find("<cid>"));
  EXPECT_EQ(body,
            "<cid>c1</cid><showInDefaultContactList>true</showInDefaultContactList><contactStatus>VIP</contactStatus>"
            "<company>Brisol</company><firstname>Anna &amp; &lt;Bo&gt;</firstname><lastname>Berg \"B\"</lastname>"
            "<street>Storgatan 1</street><phoneNumbers><phoneNumber>+4611</phoneNumber>"
            "<preferredNumber>true</preferredNumber><type>WORK</type></phoneNumbers><phoneNumbers>"
            "<abbreviatednumber>12</abbreviatednumber><preferredNumber>false</preferredNumber></phoneNumbers>"
            "</personal_contact>");

  // What is written reads back the same.
  boost::shared_ptr<ContactDocument> read;
  ASSERT_TRUE(ParseContactDocument(text, read));
  EXPECT_EQ(read->firstName, full.firstName);
  EXPECT_EQ(read->lastName, full.lastName);
  // ASSERT leaves the test on a wrong size, so the indexing below stays within the vector.
  ASSERT_EQ(read->phoneNumbers.size(), 2u);
  EXPECT_TRUE(read->phoneNumbers[0].preferred);
  EXPECT_EQ(read->phoneNumbers[1].abbreviatedNumber, L"12");
  // Empty, not PERSONAL, because the owner type never reached the text.
  EXPECT_EQ(read->ownerType, L"");

  // Without its present flag a status gives an empty root element; with it the contactStatus
  // element appears.
  ContactStatus status;
  EXPECT_EQ(WriteContactAttributes(status),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><contactAttributes xmlns=\"" + kNs +
                "\"></contactAttributes>");
  status = {true, L"FAVORITE"};
  EXPECT_NE(WriteContactAttributes(status).find("<contactStatus>FAVORITE</contactStatus></contactAttributes>"),
            std::string::npos);
}

TEST(ContactDocuments, ThePersonalContactReaderTakesItsElementsExactly) {
  boost::shared_ptr<ContactDocument> document;
  // The prefix and its namespace do not matter, but case does. The padded id is trimmed to c7, and
  // the phoneNumber outside a phoneNumbers group is skipped.
  ASSERT_TRUE(ParseContactDocument(
      "<p:personal_contact xmlns:p=\"any\"><p:cid> c7 </p:cid><showInDefaultContactList>True"
      "</showInDefaultContactList><phoneNumber>+4699</phoneNumber><phoneNumbers><phoneNumber>+461</phoneNumber>"
      "<preferredNumber>TRUE</preferredNumber></phoneNumbers><phoneNumbers/><firstname>A</firstname>"
      "<firstname>B</firstname><phonenumbers><phoneNumber>x</phoneNumber></phonenumbers></p:personal_contact>",
      document));
  EXPECT_EQ(document->contactId, L"c7");
  // Exactly "true", in this document only.
  EXPECT_FALSE(document->showInDefaultContactList);
  // The filled group and the empty one each make an entry; the lower-case phonenumbers makes none.
  ASSERT_EQ(document->phoneNumbers.size(), 2u);
  EXPECT_EQ(document->phoneNumbers[0].number, L"+461");
  EXPECT_FALSE(document->phoneNumbers[0].preferred);
  EXPECT_EQ(document->phoneNumbers[1].number, L"");
  // Of a repeated element the last one wins.
  EXPECT_EQ(document->firstName, L"B");

  // An empty body counts as read but makes no document, so a caller has to check the pointer as
  // well as the result.
  boost::shared_ptr<ContactDocument> untouched;
  EXPECT_TRUE(ParseContactDocument("", untouched));
  EXPECT_EQ(untouched, nullptr);
  // A text that breaks off returns false and still hands over the elements completed before the
  // break.
  boost::shared_ptr<ContactDocument> partial;
  EXPECT_FALSE(ParseContactDocument("<personal_contact><cid>c1</cid><city>Lu", partial));
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->contactId, L"c1");
}

TEST(ContactDocuments, TheServersContactAndTheAttributes) {
  boost::shared_ptr<ServerContactDocument> contact;
  ASSERT_TRUE(ParseServerContactDocument(
      "<contact id=\"x\"><collaboration>True</collaboration><inCall>yes</inCall><firstname>Bob</firstname>"
      "<presence><note>n</note><available>true</available><activity><id>a</id><available>TRUE</available>"
      "</activity><capabilities><capability>AUDIO</capability><capability>VIDEO</capability></capabilities>"
      "<roleAccess>r</roleAccess></presence></contact>",
      contact));
  EXPECT_EQ(contact->GetId(), L"x");
  EXPECT_TRUE(contact->collaboration);  // any case here
  // Only the word true, in whatever case, sets a flag; "yes" leaves it false.
  EXPECT_FALSE(contact->inCall);
  EXPECT_EQ(contact->presence.note, L"n");
  EXPECT_EQ(contact->presence.activity.id, L"a");
  EXPECT_TRUE(contact->presence.activity.available);
  EXPECT_EQ(contact->presence.capabilities, (std::vector<std::wstring>{L"AUDIO", L"VIDEO"}));
  EXPECT_EQ(contact->presence.roleAccess, L"r");

  // A foreign root is no failure here: the document exists, with its fields left empty.
  boost::shared_ptr<ServerContactDocument> other;
  ASSERT_TRUE(ParseServerContactDocument("<personal_contact><firstname>A</firstname></personal_contact>", other));
  EXPECT_EQ(other->firstName, L"");

  struct Case {
    const char* document;
    // Tells a missing contactStatus element apart from one that was read.
    bool present;
    const wchar_t* status;
  };
  const Case cases[] = {
      {"<contactAttributes><contactStatus>VIP</contactStatus></contactAttributes>", true, L"VIP"},
      {"<contactAttributes/>", false, L""},
      {"<other><contactStatus>VIP</contactStatus></other>", false, L""},
  };
  for (const Case& c : cases) {
    const ContactStatus status = ParseContactStatus(c.document);
    EXPECT_EQ(status.present, c.present) << c.document;
    EXPECT_EQ(status.contactStatus, c.status) << c.document;
  }
  // The status is returned by value, so a broken text is reported by an exception instead of a
  // false result.
  EXPECT_THROW(ParseContactStatus("<contactAttributes><contactStatus>"), XMLSAX::ParseException);
}

}  // namespace
