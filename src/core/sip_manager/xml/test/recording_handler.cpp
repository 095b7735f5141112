/*
 * Records element starts and ends as strings in one list and text in another, so the order between
 * text and elements is not kept.
 */
#include "recording_handler.h"

namespace xmltest {

void RecordingHandler::StartElement(const std::wstring& namespaceUri, const std::wstring& localName,
                                    const std::wstring& qualifiedName, const XMLSAX::Attributes&) {
  // Element p:x in urn:p gives "start {urn:p}x p:x"; without a namespace the braces stay empty.
  events.push_back(L"start {" + namespaceUri + L"}" + localName + L" " + qualifiedName);
}

void RecordingHandler::EndElement(const std::wstring&, const std::wstring& localName, const std::wstring&) {
  events.push_back(L"end " + localName);
}

void RecordingHandler::Characters(const std::wstring& chunk) { chunks.push_back(chunk); }

std::wstring RecordingHandler::Text() const {
  std::wstring text;
  for (const auto& chunk : chunks) text += chunk;
  return text;
}

}  // namespace xmltest
