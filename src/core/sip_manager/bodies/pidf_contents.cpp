/*
 * Converts a pidf+xml body between its bytes and the model of entity, person, tuples, devices and
 * search matches. Reading is lazy: checkParsed runs parse when the model is first needed, and a
 * PidfContentHandler then fills it. For writing, encodeParsed builds an XmlElement tree with the
 * Write helpers and hands it to WriteXmlDocument. The setters call checkParsed as well, so that a
 * change is made to the document as read and a later parse cannot overwrite it.
 */
#include "sip_manager/bodies/pidf_contents.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/pidf_content_handler.h"
#include "sip_manager/bodies/presence_namespaces.h"
#include "sip_manager/bodies/xml_body_parser.h"
#include "sip_manager/xml/write_xml_document.h"

using namespace std::string_view_literals;

namespace mdl {
namespace {

std::wstring UriText(const resip::Uri& uri) { return brisol::Utf8ToWide(resip::Data::from(uri).str()); }

// An element that always gets a text node, so an empty text still gives a
// start and an end tag.
XmlElement& AppendTextElement(XmlElement& parent, const wchar_t* name, const std::wstring& text) {
  return parent.AppendElement(name).AppendText(text);
}

// The methods are a fixed list, the same for each tuple whatever its message and sms members hold.
// Duplex, audio and description are written only when present.
void WriteServcaps(XmlElement& tuple, const PidfTuple& model) {
  auto& servcaps = tuple.AppendElement(L"caps:servcaps");
  auto& methods = servcaps.AppendElement(L"caps:methods").AppendElement(L"caps:supported");
  for (const wchar_t* method :
       {L"caps:MESSAGE", L"caps:INVITE", L"caps:BYE", L"caps:CANCEL", L"caps:ACK", L"caps:REFER"}) {
    methods.AppendElement(method);
  }
  // Has no value yet; it is read only after GetDuplex has reported one.
  PidfTuple::Duplex duplex;
  if (model.GetDuplex(duplex)) {
    // Indexed by the Duplex value, so the order must follow the enum: receiveOnly is 2 and gives
    // caps:receive-only.
    static const wchar_t* const kDuplex[] = {L"caps:full", L"caps:half", L"caps:receive-only", L"caps:send-only"};
    servcaps.AppendElement(L"caps:duplex").AppendElement(L"caps:supported").AppendElement(kDuplex[duplex]);
  }
  bool audio = false;
  if (model.GetAudio(audio)) AppendTextElement(servcaps, L"caps:audio", audio ? L"true" : L"false");
  std::wstring description;
  if (model.GetDescription(description)) AppendTextElement(servcaps, L"caps:description", description);
}

void WriteTuple(XmlElement& root, const PidfTuple& model) {
  auto& tuple = root.AppendElement(L"tuple");
  tuple.SetAttribute(L"id", model.GetId());
  // Written even when the tuple has no open or closed state; the element then stays empty.
  auto& status = tuple.AppendElement(L"status");
  bool open = false;
  if (model.GetOpen(open)) AppendTextElement(status, L"basic", open ? L"open" : L"closed");
  std::wstring deviceId;
  if (model.GetDeviceId(deviceId)) AppendTextElement(tuple, L"dm:deviceID", deviceId);
  WriteServcaps(tuple, model);
  resip::Uri contact;
  // PIDF's schema puts contact after the elements of other namespaces, so it comes last.
  if (model.GetContact(contact)) AppendTextElement(tuple, L"contact", UriText(contact));
}

void WritePerson(XmlElement& root, const PidfPresence& presence) {
  auto& person = root.AppendElement(L"dm:person");
  person.SetAttribute(L"id", L"1");
  std::wstring note;
  // The result is ignored on purpose: dm:note is written in either case, and for an absent note
  // its text is empty.
  presence.GetNote(note);
  AppendTextElement(person, L"dm:note", note);
  std::wstring activity;
  // The end and the available text are attributes of the activities element, so without a
  // non-empty activity they are not written either.
  if (presence.GetActivity(activity) && !activity.empty()) {
    auto& activities = person.AppendElement(L"rpid:activities");
    std::wstring until;
    if (presence.GetUntil(until) && !until.empty()) {
      // This one word becomes a flag, untilnextworkingday="true"; other text goes out unchanged in
      // the until attribute.
      if (until == L"untilnextworkingday"sv) {
        activities.SetAttribute(L"untilnextworkingday", L"true");
      } else {
        activities.SetAttribute(L"until", until);
      }
    }
    std::wstring available;
    if (presence.GetAvailable(available) && !available.empty()) activities.SetAttribute(L"available", available);
    AppendTextElement(activities, L"vx:activity", activity);
  }
  std::wstring role;
  if (presence.GetRole(role) && !role.empty()) AppendTextElement(person, L"vx:role", role);
}

}  // namespace

const resip::Mime& PidfContents::getStaticType() {
  // Made on first use, because init runs during static initialisation and the factory asks for the
  // type then.
  static const resip::Mime type("application", "pidf+xml");
  return type;
}

bool PidfContents::init() {
  // Building the factory registers the type with resip. The header calls init in each source file
  // that includes it; the function-local static keeps that to a single registration.
  static const resip::ContentsFactory<PidfContents> factory;
  return true;
}

PidfContents::PidfContents() : Contents(getStaticType()) {}

PidfContents::PidfContents(const resip::HeaderFieldValue& raw, const resip::Mime& type) : Contents(raw, type) {}

std::unique_ptr<resip::Contents> PidfContents::clone() const { return std::make_unique<PidfContents>(*this); }

std::unique_ptr<PidfContents> PidfContents::TakeParsed() {
  checkParsed();
  auto taken = std::make_unique<PidfContents>();
  taken->entity_ = std::move(entity_);
  taken->presence_ = std::move(presence_);
  taken->tuples_ = std::move(tuples_);
  taken->devices_ = std::move(devices_);
  taken->searchMatches_ = std::move(searchMatches_);
  // A moved-from optional still holds a value, so without the reset GetPresence would return a
  // hollow person instead of null. The maps are cleared because a move leaves their content
  // unspecified.
  entity_.reset();
  presence_.reset();
  tuples_.clear();
  devices_.clear();
  searchMatches_.clear();
  return taken;
}

void PidfContents::parse(resip::ParseBuffer& pb) {
  PidfContentHandler handler(*this);
  ParseXmlBodyOrThrow<ParseException, InternalException>(
      {L"PidfContents", L"PidfContents::parse, Parsing ", brisol::log_channel::sipmanager}, pb.takeRestView(), handler);
}

std::ostream& PidfContents::encodeParsed(std::ostream& out) const {
  checkParsed();
  XmlElement root(L"presence");
  root.DeclareNamespace(L"", std::wstring(pidf::kPidf));
  root.DeclareNamespace(L"dm", std::wstring(pidf::kDataModel));
  root.DeclareNamespace(L"rpid", std::wstring(pidf::kRpid));
  root.DeclareNamespace(L"xsi", std::wstring(pidf::kXsi));
  root.DeclareNamespace(L"vx", std::wstring(pidf::kVozerudiv));
  root.DeclareNamespace(L"caps", std::wstring(pidf::kCaps));
  // Without an entity the attribute is still written, with an empty value.
  root.SetAttribute(std::wstring(pidf::kPidf), L"entity", entity_ ? UriText(*entity_) : L"");
  // The map decides the order: tuples come out sorted by id, not as they were added. They go ahead
  // of the device and person elements, as PIDF's schema wants extensions after the tuples.
  for (const auto& [id, tuple] : tuples_) WriteTuple(root, tuple);
  for (const auto& [id, model] : devices_) {
    std::wstring deviceId;
    // A device without a device id is left out whole, and its idle state with it.
    if (!model.GetDeviceId(deviceId)) continue;
    auto& device = root.AppendElement(L"dm:device");
    device.SetAttribute(L"id", id);
    AppendTextElement(device, L"dm:deviceID", deviceId);
    bool idle = false;
    if (model.GetIdle(idle)) AppendTextElement(device, L"rpid:user-input", idle ? L"idle" : L"active");
  }
  if (presence_) WritePerson(root, *presence_);
  return WriteXmlDocument(out, root);
}

// The pointer leads into this object, which keeps ownership; ResetPresence and TakeParsed end the
// person it was obtained for.
const PidfPresence* PidfContents::GetPresence() const {
  checkParsed();
  return presence_ ? &*presence_ : nullptr;
}

PidfPresence& PidfContents::ResetPresence() {
  checkParsed();
  // The old person is destroyed first, so none of its members carry over.
  return presence_.emplace();
}

const resip::Uri& PidfContents::GetEntity() const {
  // Static, so that the reference returned for a body without an entity stays valid after the
  // call.
  static const resip::Uri kNone;
  checkParsed();
  return entity_ ? *entity_ : kNone;
}

void PidfContents::SetEntity(const resip::Uri& entity) {
  checkParsed();
  entity_ = entity;
}

void PidfContents::AddTuple(const std::wstring& id, const PidfTuple& tuple) {
  // The ids read from the document must count as present before the insertion: if it holds a tuple
  // t1, adding another t1 changes nothing.
  checkParsed();
  tuples_.emplace(id, tuple);
}

void PidfContents::AddDevice(const std::wstring& id, const PidfDevice& device) {
  checkParsed();
  devices_.emplace(id, device);
}

void PidfContents::AddSearchMatch(const std::wstring& id, const SearchMatch& match) {
  checkParsed();
  searchMatches_.emplace(id, match);
}

// Gives out the map itself, so the caller's changes reach this body; encodeParsed does not write
// the matches.
PidfContents::SearchMatches& PidfContents::GetSearchMatches() {
  checkParsed();
  return searchMatches_;
}

}  // namespace mdl
