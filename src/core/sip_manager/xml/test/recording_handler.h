#pragma once
// A content handler that writes down every callback, for tests of the reader.

#include <string>
#include <vector>

#include "sip_manager/xml/sax_content_handler.h"

namespace xmltest {

class RecordingHandler : public XMLSAX::ContentHandler {
 public:
  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring& qualifiedName,
                    const XMLSAX::Attributes& attributes) override;
  void EndElement(const std::wstring&, const std::wstring& localName, const std::wstring&) override;
  void Characters(const std::wstring& chunk) override;

  // The text of all character chunks, joined.
  std::wstring Text() const;

  std::vector<std::wstring> events;
  std::vector<std::wstring> chunks;
};

}  // namespace xmltest
