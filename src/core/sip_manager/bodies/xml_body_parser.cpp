/*
 * Logs a SIP body, runs the SAX parser over it and turns the two kinds of parser trouble, setup
 * and malformed input, into a returned value. Both log records pass the body through
 * MaskCredentials first.
 */
#include "sip_manager/bodies/xml_body_parser.h"

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

std::optional<XmlBodyFailure> ParseXmlBody(const XmlBodyParse& how, std::string_view body,
                                           XMLSAX::ContentHandler& handler) {
  BLOG_TRACE(how.traceChannel) << how.traceText << brisol::Utf8ToWide(brisol::MaskCredentials(body));
  std::optional<std::string> error;
  // Only the parser's setup exception is caught; bad XML comes back as a string in error, and an
  // empty error means success.
  try {
    error = XMLSAX::Parse(body, handler);
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::sipmanager)
        << how.className << L"::parse, Can't configure SAX parser: SAXException " << brisol::Utf8ToWide(e.what());
    return XmlBodyFailure{XmlBodyFailure::setup, e.what()};
  }
  if (!error) return std::nullopt;
  BLOG_ERROR(brisol::log_channel::sipmanager)
      << how.className << L"::parse, Got SAXParseException: " << brisol::Utf8ToWide(*error) << L"\nWhen parsing:\n"
      << brisol::Utf8ToWide(brisol::MaskCredentials(body));
  return XmlBodyFailure{XmlBodyFailure::malformed, *error};
}

}  // namespace mdl
