#pragma once
// How a SIP body class reads its XML: the body is logged, parsed securely,
// and a failure is logged with the whole body before the body class raises
// its own exception.

#include <optional>
#include <string>
#include <string_view>

#include "resip/data.h"
#include "sip_manager/xml/sax_content_handler.h"

namespace brisol {
class LogChannel;
}

namespace mdl {

struct XmlBodyParse {
  const wchar_t* className;  // starts every log text: L"PidfContents"
  // The trace record of the body: this text, then the body, on traceChannel.
  const wchar_t* traceText;  // L"PidfContents::parse, Parsing "
  const brisol::LogChannel& traceChannel;
};

struct XmlBodyFailure {
  enum Kind { setup, malformed } kind;
  std::string message;
};

// Parses the body with the handler. A failure has been logged on "sipmanager"
// when it is returned. Exceptions thrown by the handler pass through.
std::optional<XmlBodyFailure> ParseXmlBody(const XmlBodyParse& how, std::string_view body,
                                           XMLSAX::ContentHandler& handler);
inline std::optional<XmlBodyFailure> ParseXmlBody(const XmlBodyParse& how, const resip::Data& body,
                                                  XMLSAX::ContentHandler& handler) {
  return ParseXmlBody(how, body.view(), handler);
}

// The same, raising SetupError or MalformedError with the parser's message.
template <class MalformedError, class SetupError>
void ParseXmlBodyOrThrow(const XmlBodyParse& how, std::string_view body, XMLSAX::ContentHandler& handler) {
  if (const auto failure = ParseXmlBody(how, body, handler)) {
    if (failure->kind == XmlBodyFailure::setup) throw SetupError(failure->message);
    throw MalformedError(failure->message);
  }
}

}  // namespace mdl
