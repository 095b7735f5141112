#pragma once

#include <string>

#include "resip/uri.h"

namespace mdl {

// A URI from wide text, written as UTF-8; throws resip::ParseException when
// the text is not one (the empty text included).
resip::Uri StringToUri(const std::wstring& text);

// The same for a URI in an XML document: a text that is not one raises
// XMLSAX::ParseException with the reader's message.
resip::Uri StringToUriOr(const std::wstring& text, const char* parseError);

}  // namespace mdl
