#pragma once

#include <ostream>

#include "sip_manager/xml/xml_element.h"

namespace mdl {

// Writes the document whose element is given, as the bytes of a SIP body:
// the declaration <?xml version="1.0"?> and a line feed, then the element
// tree with no added white space and no final line break, in UTF-8.
// Attributes follow one blank each, ordered by namespace URI and local name,
// with the namespace declarations after them in the order they were made.
// "&", "<" and ">" are escaped everywhere, and in attribute values also the
// quotation mark, tab, line feed and carriage return. Characters that XML
// cannot carry at all (most control characters) are left out, so the
// document is always well-formed.
std::ostream& WriteXmlDocument(std::ostream& out, const XmlElement& documentElement);

}  // namespace mdl
