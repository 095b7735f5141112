#include "sip_manager/bodies/string_to_uri.h"

#include "brisolutils/text_conversions.h"
#include "resip/parse_exception.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

resip::Uri StringToUri(const std::wstring& text) { return resip::Uri(resip::Data(brisol::WideToUtf8(text))); }

resip::Uri StringToUriOr(const std::wstring& text, const char* parseError) {
  try {
    return StringToUri(text);
  } catch (const resip::ParseException&) {
    throw XMLSAX::ParseException(parseError);
  }
}

}  // namespace mdl
