/*
 * Turns the XML of a conference notice into typed values the first time one is asked for.
 * Construction only hands the raw body to the base class; the getters go through checkParsed,
 * which runs parse if it has not run yet. The tokens that parse starts then call this object's
 * setters as elements are read.
 */
#include "sip_manager/bodies/ad_hoc_conf_event.h"

#include "brisolutils/log.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/conference_info_tokens.h"
#include "sip_manager/bodies/xml_body_parser.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

const wchar_t AdHocConfEvent::kConferenceInfoNamespace[] = L"urn:brisol:params:xml:ns:conference-info";

const resip::Mime& AdHocConfEvent::getStaticType() {
  static const resip::Mime type("application", "conference-info+xml");
  return type;
}

bool AdHocConfEvent::init() {
  // Constructing the factory registers the type for its MIME type. The header calls init from
  // every source file that includes it, and the function-local static keeps that to one
  // registration.
  static const resip::ContentsFactory<AdHocConfEvent> factory;
  return true;
}

AdHocConfEvent::AdHocConfEvent(const resip::HeaderFieldValue& raw, const resip::Mime& type) : Contents(raw, type) {}

std::unique_ptr<resip::Contents> AdHocConfEvent::clone() const { return std::make_unique<AdHocConfEvent>(*this); }

void AdHocConfEvent::parse(resip::ParseBuffer& pb) {
  // The tokens write straight into this object, so values read before an error in the document
  // stay set when parse throws.
  SaxTokenHandler handler(std::make_unique<xml::conferenceinfo::XmlDocumentToken>(*this));
  ParseXmlBodyOrThrow<XMLSAX::ParseException, XMLSAX::InternalException>(
      {L"AdHocConfEvent", L"AdHocConfEvent::parse, Parsing ", brisol::log_channel::subscription}, pb.takeRestView(),
      handler);
}

const std::optional<resip::Uri>& AdHocConfEvent::GetEntity() const {
  checkParsed();
  return entity_;
}

std::optional<std::int32_t> AdHocConfEvent::GetVersion() const {
  checkParsed();
  return version_;
}

const std::vector<std::wstring>& AdHocConfEvent::GetConfUris() const {
  checkParsed();
  return confUris_;
}

std::optional<std::int32_t> AdHocConfEvent::GetMaxUserCount() const {
  checkParsed();
  return maxUserCount_;
}

std::optional<std::int32_t> AdHocConfEvent::GetUserCount() const {
  checkParsed();
  return userCount_;
}

const std::optional<std::wstring>& AdHocConfEvent::GetActive() const {
  checkParsed();
  return active_;
}

const std::optional<std::wstring>& AdHocConfEvent::GetRecordingState() const {
  checkParsed();
  return recordingState_;
}

const AdHocConfEvent::Users& AdHocConfEvent::GetUsers() const {
  checkParsed();
  return users_;
}

}  // namespace mdl
