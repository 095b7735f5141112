/*
 * Turns vCard documents in RDF/XML into contact records and compares them with records built by
 * hand. Card and Tel supply the wrapping, so a case holds only the properties it is about. In the
 * large table an expected record starts empty and gets just the fields that should be filled, so a
 * value that lands in a wrong field fails the case too. The tests after it cover foreign prefixes,
 * documents that cannot be read and documents with several descriptions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "brisolutils/text_conversions.h"
#include "engine/contact/http_vcard_fetcher.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

// What a failed comparison shows of a record.
void PrintTo(const ContactInfo& r, std::ostream* out) {
  *out << brisol::WideToUtf8(L"{name " + r.displayName + L", first " + r.firstName + L", last " + r.lastName +
                             L", company " + r.company + L", email " + r.email + L", photo " + r.photoUrl + L" " +
                             r.photoType + L", sip " + r.sipAddress + L", preferred " + r.preferredNumber + L"}")
       << " numbers " << r.workNumbers.size() << r.homeNumbers.size() << r.mobileNumbers.size()
       << r.otherNumbers.size() << r.workFaxNumbers.size() << r.homeFaxNumbers.size() << r.otherFaxNumbers.size()
       << " fields " << r.customFields.size();
}

}  // namespace mdl

namespace {

// Binds the three prefixes the fragments below use; a fragment with another prefix would not be
// well-formed inside it.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
    "xmlns:vCard=\"http://www.w3.org/2001/vcard-rdf/3.0#\" xmlns:brisol=\"urn:brisol:params:xml:ns:vcard\">";
const char kTail[] = "</rdf:RDF>";
// A macro rather than a constant, so that it joins the string literals next to it when compiled.
// It is the same text as the vCard namespace in kHead.
#define VC "http://www.w3.org/2001/vcard-rdf/3.0#"

// Puts the text into a single description. It goes in unescaped, so markup in it counts as markup
// and has to be well-formed by itself.
std::string Card(const std::string& description) {
  return kHead + std::string("<rdf:Description rdf:about=\"x\">") + description + "</rdf:Description>" + kTail;
}

// Each type becomes an element of its own, in the order given: {"voice", "pref"} writes two
// `rdf:type` elements. An empty label writes no label element at all.
std::string Tel(const std::string& number, std::initializer_list<const char*> types, const std::string& label = "") {
  std::string text = "<vCard:TEL rdf:parseType=\"Resource\"><rdf:value>" + number + "</rdf:value>";
  for (const char* type : types) text += std::string("<rdf:type rdf:resource=\"" VC) + type + "\"/>";
  if (!label.empty()) text += "<brisol:phoneLabel>" + label + "</brisol:phoneLabel>";
  return text + "</vCard:TEL>";
}

TEST(RdfVcard, PropertiesMapOntoTheRecord) {
  struct Case {
    const char* what;
    std::string description;
    std::function<void(mdl::ContactInfo&)> expected;
  };
  // The phone cases together fix how types are weighed. A voice number marked `pref` fills only
  // preferredNumber and joins no list. A fax stays a fax even if `cell` is there, and `cell` with
  // `voice` is a mobile number. Among faxes and voice numbers `work` goes before `home`, and a
  // number with neither is an other one. `work` says where but not what, so +4620, which has
  // nothing else, is dropped.
  const Case cases[] = {
      {"the formatted name", "<vCard:FN>Anna Berg</vCard:FN>", [](auto& r) { r.displayName = L"Anna Berg"; }},
      {"a name in parts",
       "<vCard:N rdf:parseType=\"Resource\"><vCard:Family>Berg</vCard:Family><vCard:Given>Anna</vCard:Given>"
       "<vCard:Other>M</vCard:Other></vCard:N>",
       [](auto& r) {
         // The `Other` part, M, is expected to leave no trace in the record.
         r.firstName = L"Anna";
         r.lastName = L"Berg";
       }},
      // The second name's empty given name keeps the first one's.
      {"two names",
       "<vCard:N rdf:parseType=\"Resource\"><vCard:Given>Anna</vCard:Given><vCard:Family>Berg</vCard:Family></vCard:N>"
       "<vCard:N rdf:parseType=\"Resource\"><vCard:Given></vCard:Given><vCard:Family>Lund</vCard:Family></vCard:N>",
       [](auto& r) {
         r.firstName = L"Anna";
         // A later value that is not empty does overwrite: Berg gives way to Lund.
         r.lastName = L"Lund";
       }},
      {"a preferred voice number is only the preferred one", Tel("+4611", {"voice", "pref"}),
       [](auto& r) { r.preferredNumber = L"+4611"; }},
      {"a fax beats cell, work beats home", Tel("+4612", {"fax", "cell", "work", "home"}),
       [](auto& r) { r.workFaxNumbers = {{L"+4612", L""}}; }},
      {"a home fax", Tel("+4613", {"fax", "home"}), [](auto& r) { r.homeFaxNumbers = {{L"+4613", L""}}; }},
      {"another fax", Tel("+4614", {"fax"}), [](auto& r) { r.otherFaxNumbers = {{L"+4614", L""}}; }},
      {"a mobile with its label", Tel("+4615", {"cell", "voice"}, "Mobile"),
       [](auto& r) { r.mobileNumbers = {{L"+4615", L"Mobile"}}; }},
      {"voice at work and home is work", Tel("+4616", {"voice", "work", "home"}),
       [](auto& r) { r.workNumbers = {{L"+4616", L""}}; }},
      {"voice at home", Tel("+4617", {"voice", "home"}), [](auto& r) { r.homeNumbers = {{L"+4617", L""}}; }},
      {"other voice", Tel("+4618", {"voice"}), [](auto& r) { r.otherNumbers = {{L"+4618", L""}}; }},
      {"a number without a type or only work is dropped", Tel("+4619", {}) + Tel("+4620", {"work"}), [](auto&) {}},
      {"an internet address",
       "<vCard:EMAIL rdf:parseType=\"Resource\"><rdf:value>anna@example.org</rdf:value>"
       "<rdf:type rdf:resource=\"" VC "internet\"/></vCard:EMAIL>",
       [](auto& r) { r.email = L"anna@example.org"; }},
      {"an address without the internet type is not read",
       "<vCard:EMAIL rdf:parseType=\"Resource\"><rdf:value>anna@example.org</rdf:value></vCard:EMAIL>", [](auto&) {}},
      {"a postal address",
       "<vCard:ADR rdf:parseType=\"Resource\"><vCard:Street>Storgatan 1</vCard:Street><vCard:Locality>Lund"
       "</vCard:Locality><vCard:Pcode>222 22</vCard:Pcode><vCard:Country>SE</vCard:Country><vCard:Pobox>7"
       "</vCard:Pobox><vCard:Region>Skåne</vCard:Region></vCard:ADR>",
       [](auto& r) {
         r.street = L"Storgatan 1";
         r.city = L"Lund";
         r.postalCode = L"222 22";
         r.country = L"SE";
         r.postOfficeBox = L"7";
         r.region = L"Skåne";
       }},
      {"the organisation",
       "<vCard:ORG rdf:parseType=\"Resource\"><vCard:Orgname>Brisol</vCard:Orgname><vCard:Orgunit>Sales"
       "</vCard:Orgunit></vCard:ORG>",
       [](auto& r) {
         r.company = L"Brisol";
         r.department = L"Sales";
       }},
      // A picture written with attributes and one with children read alike.
      {"a picture by attributes", "<vCard:PHOTO rdf:resource=\"http://h/p.jpg\" vCard:TYPE=\"image/jpeg\"/>",
       [](auto& r) {
         r.photoUrl = L"http://h/p.jpg";
         r.photoType = L"image/jpeg";
       }},
      {"a picture by children",
       "<vCard:PHOTO><rdf:resource>http://h/p.jpg</rdf:resource><vCard:TYPE>image/jpeg</vCard:TYPE></vCard:PHOTO>",
       [](auto& r) {
         r.photoUrl = L"http://h/p.jpg";
         r.photoType = L"image/jpeg";
       }},
      {"the SIP address",
       "<brisol:sip rdf:parseType=\"Resource\"><rdf:value>sip:anna@example.org</rdf:value>"
       "<rdf:type rdf:resource=\"" VC "internet\"/></brisol:sip>",
       [](auto& r) { r.sipAddress = L"sip:anna@example.org"; }},
      {"custom fields in document order, those without an id dropped",
       "<brisol:field brisol:id=\"2\" brisol:name=\"Room\">B 12</brisol:field>"
       "<brisol:field brisol:name=\"Nothing\">x</brisol:field>"
       "<brisol:field brisol:id=\"1\" brisol:name=\"Badge\">77</brisol:field>",
       [](auto& r) { r.customFields = {{L"2", L"Room", L"B 12"}, {L"1", L"Badge", L"77"}}; }},
      // A structured property inside another replaces it: the outer one is lost.
      {"a nested property",
       "<vCard:ORG rdf:parseType=\"Resource\"><vCard:Orgname>Outer</vCard:Orgname>"
       "<vCard:N rdf:parseType=\"Resource\"><vCard:Given>Inner</vCard:Given></vCard:N></vCard:ORG>",
       [](auto& r) { r.firstName = L"Inner"; }},
      {"white space inside a value stays", Tel(" +46 21 ", {"cell"}),
       [](auto& r) { r.mobileNumbers = {{L" +46 21 ", L""}}; }},
  };
  // `expected` is made anew for each case, so nothing carries over from one to the next, and
  // `what` names the case that failed.
  for (const Case& c : cases) {
    const std::unique_ptr<mdl::ContactInfo> record = mdl::HttpVcardFetcher::ConvertToContactInfo(Card(c.description));
    mdl::ContactInfo expected;
    c.expected(expected);
    EXPECT_EQ(*record, expected) << c.what;
  }
}

// Here `r` and `v` stand for the same namespaces as the usual prefixes, so in XML terms this is an
// ordinary card. The reader goes by the prefix as written, finds nothing it knows and returns an
// empty record without throwing.
TEST(RdfVcard, OnlyTheExpectedPrefixesAreRead) {
  const std::string other =
      "<r:RDF xmlns:r=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:v=\"http://www.w3.org/2001/vcard-rdf/3.0#\">"
      "<r:Description><v:FN>Anna</v:FN></r:Description></r:RDF>";
  EXPECT_EQ(*mdl::HttpVcardFetcher::ConvertToContactInfo(other), mdl::ContactInfo());
}

// The first 150 characters end inside the root element's start tag, so that document breaks off
// before any card begins. The oversized one is well-formed, with 2097152 blanks in one
// description, so its size alone is the reason to refuse it.
TEST(RdfVcard, DocumentsThatDoNotReadThrow) {
  EXPECT_THROW(mdl::HttpVcardFetcher::ConvertToContactInfo(Card("<vCard:FN>Anna</vCard:FN>").substr(0, 150)),
               XMLSAX::ParseException);
  EXPECT_THROW(mdl::HttpVcardFetcher::ConvertToContactInfo(""), XMLSAX::ParseException);
  // Beyond any card: refused unread.
  EXPECT_THROW(mdl::HttpVcardFetcher::ConvertToContactInfo(Card(std::string(2 * 1024 * 1024, ' '))),
               XMLSAX::ParseException);
  // An entity from outside is never fetched: the document reads, the name is empty.
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE rdf:RDF [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
      Card("<vCard:FN>&e;</vCard:FN>").substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size());
  // A document type must stand after the XML declaration and before the root. The text above
  // therefore writes its own declaration first and cuts the one from Card off by its length, as a
  // second one would make the document unreadable and hide what is tested.
  EXPECT_EQ(mdl::HttpVcardFetcher::ConvertToContactInfo(external)->displayName, L"");
}

// The record is not cleared between descriptions. A single value such as the name is replaced by
// the later one, while the mobile number from the first stays, although the second has none.
TEST(RdfVcard, EachDescriptionFillsTheRecordInTurn) {
  const std::string two = kHead + std::string(
                                      "<rdf:Description><vCard:FN>First</vCard:FN>" + Tel("+461", {"cell"}) +
                                      "</rdf:Description><rdf:Description><vCard:FN>Second</vCard:FN>"
                                      "</rdf:Description>") +
                          kTail;
  const auto record = mdl::HttpVcardFetcher::ConvertToContactInfo(two);
  EXPECT_EQ(record->displayName, L"Second");
  EXPECT_EQ(record->mobileNumbers.size(), 1u);
}

}  // namespace
