// The contact service's answers: personal contacts, server contact
// information and contact attributes. The first byte picks the reader; a
// personal contact that reads is written and read again to the same
// document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/contactmanager/contact_documents.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

bool Same(const mdl::contact::ContactDocument& a, const mdl::contact::ContactDocument& b) {
  if (a.phoneNumbers.size() != b.phoneNumbers.size()) return false;
  for (std::size_t i = 0; i < a.phoneNumbers.size(); ++i) {
    const auto& x = a.phoneNumbers[i];
    const auto& y = b.phoneNumbers[i];
    if (x.abbreviatedNumber != y.abbreviatedNumber || x.number != y.number || x.preferred != y.preferred ||
        x.type != y.type)
      return false;
  }
  return a.contactId == b.contactId && a.city == b.city && a.company == b.company && a.country == b.country &&
         a.department == b.department && a.email == b.email && a.firstName == b.firstName &&
         a.lastName == b.lastName && a.postalCode == b.postalCode &&
         a.showInDefaultContactList == b.showInDefaultContactList && a.contactStatus == b.contactStatus &&
         a.speedDial == b.speedDial && a.street == b.street;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      boost::shared_ptr<mdl::contact::ContactDocument> read;
      if (mdl::contact::ParseContactDocument(body, read) && read) {
        boost::shared_ptr<mdl::contact::ContactDocument> again;
        // Texts are read trimmed: only a document of trimmed texts comes back whole.
        if (!mdl::contact::ParseContactDocument(mdl::contact::WriteContactDocument(*read), again) || !again)
          std::abort();
        boost::shared_ptr<mdl::contact::ContactDocument> third;
        mdl::contact::ParseContactDocument(mdl::contact::WriteContactDocument(*again), third);
        if (!Same(*again, *third)) std::abort();
      }
      break;
    }
    case 1: {
      boost::shared_ptr<mdl::contact::ServerContactDocument> read;
      mdl::contact::ParseServerContactDocument(body, read);
      break;
    }
    default:
      try {
        mdl::contact::ParseContactStatus(body);
      } catch (const XMLSAX::ParseException&) {
      }
  }
  return 0;
}
