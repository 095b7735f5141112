/*
 * Takes the SAX events of one presence document and turns them into entries of the PidfContents it
 * was given. The parser calls StartElement, Characters and EndElement in document order, and the
 * handler carries what it knows from call to call in its members: the flags of Inside, the text so
 * far, and the tuple, device or match in hand. PidfContents::parse makes a new handler for each
 * body, so this state starts out empty.
 */
#pragma once
// Reads a presence document into a PidfContents. Elements are recognised by
// namespace and local name wherever they stand: an unknown element around
// them hides nothing. Text is what follows an element's last child.

#include <optional>
#include <string>

#include "sip_manager/bodies/pidf_device.h"
#include "sip_manager/bodies/pidf_tuple.h"
#include "sip_manager/bodies/search_match.h"
#include "sip_manager/xml/sax_content_handler.h"

namespace mdl {

// Declarations are enough here: the handler holds a reference to the one and returns a pointer to
// the other.
class PidfContents;
class PidfPresence;

class PidfContentHandler final : public XMLSAX::ContentHandler {
 public:
  explicit PidfContentHandler(PidfContents& body) : body_(body) {}

  void StartElement(const std::wstring& namespaceUri, const std::wstring& localName, const std::wstring& qualifiedName,
                    const XMLSAX::Attributes& attributes) override;
  void EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                  const std::wstring& qualifiedName) override;
  // A SAX parser may deliver one text in several pieces, so each is added: "op" and then "en" make
  // "open".
  void Characters(const std::wstring& chunk) override { text_ += chunk; }

 private:
  // Where the element being read stands.
  struct Inside {
    bool status = false, basic = false, userInput = false, futurePresenceAccess = false, preferredUri = false,
         card = false, icon = false, note = false, inlist = false, person = false, activities = false, activity = false,
         role = false, supported = false, deviceId = false, servcaps = false, extensions = false, duplex = false,
         audio = false, description = false, exchange = false, collaboration = false, field = false, type = false,
         contactStatus = false, diversionAccess = false;
  };

  void StartPidf(const std::wstring& name, const XMLSAX::Attributes& attributes);
  void StartDataModel(const std::wstring& name, const XMLSAX::Attributes& attributes);
  void StartCaps(const std::wstring& name);
  void StartVozerudiv(const std::wstring& name, const XMLSAX::Attributes& attributes);
  void EndPidf(const std::wstring& name, const std::wstring& text);
  void EndDataModel(const std::wstring& name, const std::wstring& text);
  void EndCaps(const std::wstring& name, const std::wstring& text);
  void EndVozerudiv(const std::wstring& name, const std::wstring& text);
  PidfPresence* Presence();

  // Not owned, so the body must outlive the handler. PidfContents names this class a friend, which
  // opens its private members to it.
  PidfContents& body_;
  // Optional because a PidfTuple, like a PidfDevice, cannot be built without an id.
  std::optional<PidfTuple> tuple_;
  std::optional<PidfDevice> device_;
  std::optional<SearchMatch> match_;
  Inside inside_;
  bool typeSeen_ = false;
  std::wstring text_;
};

}  // namespace mdl
