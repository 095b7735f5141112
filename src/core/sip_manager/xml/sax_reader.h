#pragma once
// The one way the program parses XML: libxml2's SAX2 parser with namespace
// processing on and nothing outside the document ever read.

#include <optional>
#include <string>
#include <string_view>

#include "sip_manager/xml/sax_content_handler.h"

namespace XMLSAX {

// The deepest nesting of elements a document may have, the document element
// being the first level. No document the program reads comes near it (presence
// documents nest fewer than ten), and the parser's look-up of each element's
// namespace walks every open element, so a document of unclosed elements
// from a peer would otherwise take time growing with the square of its size.
inline constexpr int kMaxDepth = 64;

// Parses one in-memory document; the encoding comes from its byte order mark
// or declaration, UTF-8 otherwise. No external DTD, entity or schema is
// fetched: an external entity reads as empty text. Entity expansion is
// bounded, so a small document cannot expand into a huge one.
//
// Returns the parser's message when the document is not well-formed or nests
// deeper than kMaxDepth (the parse stops at the first such error, before the
// handler sees the element too deep), nothing when it was read to its end.
// Throws InternalException, without parsing, when the parser cannot be set up
// that way. An exception thrown by the handler ends the parse and reaches the
// caller. Any thread may parse, also while the process exits.
std::optional<std::string> Parse(std::string_view document, ContentHandler& handler);

}  // namespace XMLSAX
