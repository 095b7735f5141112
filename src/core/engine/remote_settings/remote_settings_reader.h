#pragma once

#include <string>

#include "engine/remote_settings/remote_settings_values.h"
#include "sip_manager/xml/sax_content_handler.h"
#include "sip_manager/xml/sax_token.h"

namespace mdl {

// Reads a configuration document ("user-info"; bytes, UTF-8 unless its
// declaration or a byte order mark says otherwise). Throws SettingsException
// for a document that is not well-formed, a required number that is none, a
// malformed activity or role list, or a parser that cannot be set up safely.
// Unknown elements and attributes, and a root of another name, are no
// failure: they leave the values as they were. RemoteSettings reads its
// document through it (SetConfiguration).
RemoteSettingsValues ReadRemoteSettingsDocument(const std::string& document);

// The content handler that reads one configuration document into the values
// it was given: a stack of element tokens whose root, Xml, takes the
// "user-info" element. The sections and the plain text and number leaves
// are tables of children, one table per section; the elements that build a
// record or read more than their text have token classes of their own.
class RemoteSettingsHandler final : public XMLSAX::ContentHandler {
 public:
  // Every element's token.
  typedef SaxToken Token;

  class Xml;
  class Activities;
  class Activity;
  class Roles;
  class Role;
  class BrisolFieldXML;
  class FeatureToken;
  class FeatureEnabledToken;
  class EmergencyWarningSettings;
  class PublishIdle;

  explicit RemoteSettingsHandler(RemoteSettingsValues& settings);
  ~RemoteSettingsHandler() override;

  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring& qualifiedName,
                    const XMLSAX::Attributes& attributes) override;
  void EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                  const std::wstring& qualifiedName) override;
  void Characters(const std::wstring& chunk) override;
  // Once the whole document was read: puts the answer places in their order.
  void EndDocument();

 private:
  RemoteSettingsValues& settings_;
  SaxTokenHandler tokens_;
};

}  // namespace mdl
