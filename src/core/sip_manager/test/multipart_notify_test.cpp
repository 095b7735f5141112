// A presence list's NOTIFY (RFC 4662): a multipart/related body whose parts
// come out as the program's own body classes, through the registration of
// the content types, when the parts are read.
#include <string>

#include <gtest/gtest.h>

#include "resip/multipart_mixed_contents.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/bodies/resource_list_contents.h"

namespace mdl {
namespace {

// Three resources: bob and dave are active and name their presence parts by cid, while ed is
// terminated and has no cid, so no part follows for him. The cid values must match the Content-ID
// values given in Notify.
const char kRlmi[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<list xmlns=\"urn:ietf:params:xml:ns:rlmi\" uri=\"sip:adam-friends@pres.example.com\" version=\"7\" "
    "fullState=\"true\">\r\n"
    "  <resource uri=\"sip:bob@example.com\"><name>Bob Smith</name>\r\n"
    "    <instance id=\"juwigmtboe\" state=\"active\" cid=\"bUZBsM@pres.example.com\"/></resource>\r\n"
    "  <resource uri=\"sip:dave@example.com\"><name>Dave Jones</name>\r\n"
    "    <instance id=\"hqzsuxtfyq\" state=\"active\" cid=\"ZvSvkz@pres.example.com\"/></resource>\r\n"
    "  <resource uri=\"sip:ed@example.net\">\r\n"
    "    <instance id=\"sdlkmeopdf\" state=\"terminated\" reason=\"rejected\"/></resource>\r\n"
    "</list>";

// Writes exactly one tuple, which Open depends on. The entity also serves as the contact.
std::string Pidf(const std::string& entity, const std::string& basic) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" entity=\"" +
         entity +
         "\">\r\n"
         "  <tuple id=\"t1\"><status><basic>" +
         basic + "</basic></status><contact>" + entity + "</contact></tuple>\r\n</presence>";
}

// Each part starts with its own delimiter line and ends with a line break, so parts can simply be
// joined; Notify adds the closing delimiter once. The cid is passed bare and gets its angle
// brackets here.
std::string Part(const std::string& type, const std::string& cid, const std::string& body) {
  return "--50UBfW7LSCVLtggUPe5z\r\nContent-Transfer-Encoding: binary\r\nContent-ID: <" + cid +
         ">\r\nContent-Type: " + type + "\r\n\r\n" + body + "\r\n";
}

// The caller passes the whole boundary parameter, name included, so that a test can choose how it
// is quoted. Its value must stay the one Part writes, or the body would not split. The body for
// dave is a parameter too, so that a test can make it unreadable.
resip::SipMessage Notify(const std::string& boundaryParameter, const std::string& secondPidf) {
  const std::string body = Part("application/rlmi+xml;charset=\"UTF-8\"", "nXYxAE@pres.example.com", kRlmi) +
                           Part("application/pidf+xml;charset=\"UTF-8\"", "bUZBsM@pres.example.com",
                                Pidf("sip:bob@example.com", "open")) +
                           Part("application/pidf+xml;charset=\"UTF-8\"", "ZvSvkz@pres.example.com", secondPidf) +
                           "--50UBfW7LSCVLtggUPe5z--\r\n";
  const std::string text =
      "NOTIFY sip:terminal.example.com SIP/2.0\r\n"
      "Via: SIP/2.0/TCP pres.example.com;branch=z9hG4bKwxdelg\r\n"
      "From: <sip:adam-friends@pres.example.com>;tag=zpNctbZq\r\n"
      "To: <sip:adam@example.com>;tag=ie4hbb8t\r\n"
      "Call-ID: cdB34qLToC@terminal.example.com\r\n"
      "CSeq: 997935769 NOTIFY\r\n"
      "Event: presence\r\n"
      "Subscription-State: active;expires=7200\r\n"
      "Require: eventlist\r\n"
      "Content-Type: multipart/related;type=\"application/rlmi+xml\";start=\"<nXYxAE@pres.example.com>\";" +
      boundaryParameter + "\r\n\r\n" + body;
  return resip::SipMessage::parse(resip::Data(text));
}

// Takes the first instance only, which is enough as each resource here has one. A resource without
// instances gives an empty text.
std::wstring Cid(const RlmiResource& resource) {
  std::wstring cid;
  if (!resource.GetInstances().empty()) resource.GetInstances().begin()->second.GetCid(cid);
  return cid;
}

bool Open(const PidfContents& pidf) {
  bool open = false;
  // Called for its effect, with the result dropped: on an unreadable body it throws, so such a
  // part cannot pass for a closed one.
  pidf.GetPresence();
  // With no tuple, or more than one, the answer stays false, the same as for a closed one.
  if (pidf.GetTuples().size() == 1) pidf.GetTuples().begin()->second.GetOpen(open);
  return open;
}

TEST(MultipartNotify, PartsOfAPresenceListAreTheProgramsBodyClasses) {
  // A boundary may be written bare or in quotes. The quotes are not part of its value, so both
  // forms must split the same body.
  for (const char* boundary : {"boundary=50UBfW7LSCVLtggUPe5z", "boundary=\"50UBfW7LSCVLtggUPe5z\""}) {
    SCOPED_TRACE(boundary);
    // Kept in a variable for the whole pass, since the pointers taken below lead into this
    // message.
    const resip::SipMessage notify = Notify(boundary, Pidf("sip:dave@example.com", "closed"));
    const auto* related = dynamic_cast<const resip::MultipartRelatedContents*>(notify.getContents());
    ASSERT_NE(related, nullptr);
    const resip::MultipartMixedContents::Parts& parts = related->parts();
    // Stops the test here on a wrong count, before the parts are reached by index.
    ASSERT_EQ(parts.size(), 3u);

    // The cast succeeds only if the part was built as the program's own class, which its
    // Content-Type decides.
    auto* rlmi = dynamic_cast<ResourceListContents*>(parts[0].get());
    ASSERT_NE(rlmi, nullptr);
    EXPECT_EQ(rlmi->GetVersion(), 7);
    const ResourceListContents::Resources& resources = rlmi->GetResources();
    ASSERT_EQ(resources.size(), 3u);
    // Resources are looked up by URI, so their order in the document does not matter; a missing
    // one throws and fails the test.
    const RlmiResource& bob = resources.at(resip::Uri("sip:bob@example.com"));
    std::wstring name;
    EXPECT_TRUE(bob.GetName(name));
    EXPECT_EQ(name, L"Bob Smith");
    const RlmiResource& ed = resources.at(resip::Uri("sip:ed@example.net"));
    ASSERT_EQ(ed.GetInstances().size(), 1u);
    EXPECT_EQ(ed.GetInstances().begin()->second.GetState(), RlmiInstance::terminated);

    // Each active instance names its PIDF part by Content-ID.
    const auto* bobPidf = dynamic_cast<const PidfContents*>(parts[1].get());
    const auto* davePidf = dynamic_cast<const PidfContents*>(parts[2].get());
    ASSERT_NE(bobPidf, nullptr);
    ASSERT_NE(davePidf, nullptr);
    EXPECT_EQ(Cid(bob), L"bUZBsM@pres.example.com");
    EXPECT_EQ(parts[1]->header(resip::h_ContentId).value(), resip::Data("<bUZBsM@pres.example.com>"));
    EXPECT_EQ(Cid(resources.at(resip::Uri("sip:dave@example.com"))), L"ZvSvkz@pres.example.com");
    EXPECT_EQ(parts[2]->header(resip::h_ContentId).value(), resip::Data("<ZvSvkz@pres.example.com>"));
    // Bob was written as open and dave as closed, so parts that were swapped or read alike would
    // show up here.
    EXPECT_TRUE(Open(*bobPidf));
    EXPECT_EQ(resip::Data::from(bobPidf->GetEntity()), resip::Data("sip:bob@example.com"));
    EXPECT_FALSE(Open(*davePidf));
    EXPECT_EQ(resip::Data::from(davePidf->GetEntity()), resip::Data("sip:dave@example.com"));
  }
}

TEST(MultipartNotify, AnUnreadablePartFailsAloneWhenItIsRead) {
  // The XML breaks off inside its first tag. The delimiters around it are intact, so the message
  // still splits into three parts.
  const resip::SipMessage notify = Notify("boundary=50UBfW7LSCVLtggUPe5z", "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\"");
  const auto* related = dynamic_cast<const resip::MultipartMixedContents*>(notify.getContents());
  ASSERT_NE(related, nullptr);
  const auto& parts = related->parts();
  ASSERT_EQ(parts.size(), 3u);
  // The class follows from the content type alone, so the broken part still has the right one; the
  // fault shows only when its content is asked for.
  const auto* broken = dynamic_cast<const PidfContents*>(parts[2].get());
  ASSERT_NE(broken, nullptr);
  EXPECT_THROW(broken->GetPresence(), PidfContents::ParseException);
  // These casts are to references, so a wrong class throws and fails the test. Both neighbours are
  // read after the failure, to show that it did not spread to them.
  EXPECT_TRUE(Open(dynamic_cast<const PidfContents&>(*parts[1])));
  EXPECT_EQ(dynamic_cast<ResourceListContents&>(*parts[0]).GetResources().size(), 3u);
}

}  // namespace
}  // namespace mdl
