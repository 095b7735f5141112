#pragma once
// The element tokens that read a conference-info document into an
// AdHocConfEvent. Elements are matched by local name in any namespace, but
// for the server's recording-state, which must be in its own namespace.

#include <memory>

#include "sip_manager/xml/sax_token.h"

namespace mdl {
class AdHocConfEvent;
}

namespace xml::conferenceinfo {

// The root token: it takes a conference-info document element.
class XmlDocumentToken : public SaxToken {
 public:
  explicit XmlDocumentToken(mdl::AdHocConfEvent& event) : event_(event) {}
  // Throws XMLSAX::ParseException "Invalid uri" for an entity that is not a URI.
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override;

 private:
  mdl::AdHocConfEvent& event_;
};

}  // namespace xml::conferenceinfo
