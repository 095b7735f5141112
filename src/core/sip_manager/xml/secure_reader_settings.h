#pragma once
// Inside the XML library only: the settings that make a Xerces SAX2 reader
// safe for documents from outside.

#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

namespace XMLSAX {

// Sets one feature, or throws InternalException with the parser's message
// when the reader does not know or refuses it.
void SetFeatureOrRefuse(xercesc::SAX2XMLReader& reader, const XMLCh* name, bool value);

// Namespaces on; validation, schemas, the external DTD and the default entity
// resolution off; entity expansion bounded by the security manager, which
// must outlive the parse. Throws InternalException when any of it fails.
void ApplySecureSettings(xercesc::SAX2XMLReader& reader, xercesc::SecurityManager& securityManager);

}  // namespace XMLSAX
