#include "sip_manager/bodies/pidf_content_handler.h"

#include "resip/parse_exception.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/bodies/presence_namespaces.h"
#include "sip_manager/bodies/string_to_uri.h"
#include "sip_manager/xml/sax_text.h"

using namespace std::string_view_literals;

namespace mdl {
namespace {

// "3-5, 10 - 12": each piece holding a "-" is a range of two decimal
// numbers; pieces that are not are skipped.
void AddRanges(SearchMatch& match, const std::wstring& ranges) {
  std::size_t begin = 0;
  while (begin <= ranges.size()) {
    auto end = ranges.find(L',', begin);
    if (end == std::wstring::npos) end = ranges.size();
    const std::wstring piece = ranges.substr(begin, end - begin);
    const auto dash = piece.find(L'-');
    if (dash != std::wstring::npos) {
      const auto first = ParseDecimalInt32(XMLSAX::TrimWhiteSpace(piece.substr(0, dash)));
      const auto second = ParseDecimalInt32(XMLSAX::TrimWhiteSpace(piece.substr(dash + 1)));
      if (first && second) match.AddRange(*first, *second);
    }
    begin = end + 1;
  }
}

}  // namespace

PidfPresence* PidfContentHandler::Presence() { return body_.presence_ ? &*body_.presence_ : nullptr; }

void PidfContentHandler::StartElement(const std::wstring& namespaceUri, const std::wstring& localName,
                                      const std::wstring&, const XMLSAX::Attributes& attributes) {
  text_.clear();
  if (XMLSAX::Is(namespaceUri, pidf::kPidf)) {
    StartPidf(localName, attributes);
  } else if (XMLSAX::Is(namespaceUri, pidf::kDataModel)) {
    StartDataModel(localName, attributes);
  } else if (XMLSAX::Is(namespaceUri, pidf::kCaps)) {
    StartCaps(localName);
  } else if (XMLSAX::Is(namespaceUri, pidf::kVozerudiv)) {
    StartVozerudiv(localName, attributes);
  } else if (XMLSAX::Is(namespaceUri, pidf::kRpid)) {
    if (localName == L"user-input"sv) {
      inside_.userInput = true;
    } else if (localName == L"activities"sv && inside_.person) {
      inside_.activities = true;
      const auto until = attributes.Value(L"until");
      if (!until.empty()) Presence()->SetUntil(until);
      const auto available = attributes.Value(L"available");
      if (!available.empty()) Presence()->SetAvailable(available);
    }
  } else if (XMLSAX::Is(namespaceUri, pidf::kCipid)) {
    if (localName == L"card"sv) inside_.card = inside_.person;
    if (localName == L"icon"sv) inside_.icon = inside_.person;
  }
}

void PidfContentHandler::StartPidf(const std::wstring& name, const XMLSAX::Attributes& attributes) {
  if (name == L"presence"sv) {
    try {
      body_.entity_ = StringToUri(attributes.Value(L"entity"));
    } catch (const resip::ParseException&) {
      // A presentity the stack cannot read is left out; the rest still counts.
    }
  } else if (name == L"tuple"sv) {
    const auto id = attributes.Value(L"id");
    if (!id.empty()) tuple_.emplace(id);
  } else if (name == L"status"sv) {
    inside_.status = tuple_.has_value();
  } else if (name == L"basic"sv) {
    inside_.basic = inside_.status;
  }
}

void PidfContentHandler::StartDataModel(const std::wstring& name, const XMLSAX::Attributes& attributes) {
  if (name == L"deviceID"sv) {
    inside_.deviceId = true;
  } else if (name == L"device"sv) {
    const auto id = attributes.Value(L"id");
    if (!id.empty()) device_.emplace(id);
  } else if (name == L"person"sv) {
    inside_.person = true;
    body_.presence_.emplace();
    body_.presence_->SetAddable(true);
  } else if (name == L"note"sv) {
    inside_.note = inside_.person;
  }
}

void PidfContentHandler::StartCaps(const std::wstring& name) {
  if (name == L"servcaps"sv) {
    inside_.servcaps = tuple_.has_value();
  } else if (name == L"extensions"sv) {
    inside_.extensions = tuple_.has_value();
  } else if (name == L"supported"sv) {
    inside_.supported = true;
  } else if (name == L"MESSAGE"sv) {
    if (inside_.supported && tuple_) tuple_->SetMessage(true);
  } else if (name == L"duplex"sv) {
    inside_.duplex = inside_.servcaps;
  } else if (name == L"audio"sv) {
    inside_.audio = inside_.servcaps;
  } else if (name == L"description"sv) {
    inside_.description = inside_.servcaps;
  } else if (inside_.duplex && inside_.supported && tuple_) {
    if (name == L"full"sv) tuple_->SetDuplex(PidfTuple::full);
    if (name == L"half"sv) tuple_->SetDuplex(PidfTuple::half);
    if (name == L"receive-only"sv) tuple_->SetDuplex(PidfTuple::receiveOnly);
    if (name == L"send-only"sv) tuple_->SetDuplex(PidfTuple::sendOnly);
  }
}

void PidfContentHandler::StartVozerudiv(const std::wstring& name, const XMLSAX::Attributes& attributes) {
  if (name == L"sms"sv) {
    if (inside_.supported && inside_.extensions && tuple_) tuple_->SetSms(true);
  } else if (name == L"update"sv) {
    if (auto* presence = Presence()) {
      const auto type = attributes.Value(L"type");
      if (type == L"note"sv) presence->SetNoteUpdateAllowed(true);
      if (type == L"role"sv) presence->SetRoleUpdateAllowed(true);
      if (type == L"activity"sv) presence->SetActivityUpdateAllowed(true);
    }
  } else if (name == L"activity"sv) {
    inside_.activity = inside_.activities;
  } else if (!inside_.person) {
    // The rest belongs to the person.
  } else if (name == L"role"sv) {
    inside_.role = true;
  } else if (name == L"exchange"sv) {
    inside_.exchange = true;
  } else if (name == L"calendar-event"sv) {
    Presence()->SetCalendarEvent({attributes.Value(L"start-time"), attributes.Value(L"busy-type")});
  } else if (name == L"collaboration"sv) {
    inside_.collaboration = true;
    Presence()->SetCollaborationCapability(attributes.Value(L"capability"));
  } else if (name == L"futurePresenceAccess"sv) {
    inside_.futurePresenceAccess = true;
  } else if (name == L"preferred-uri"sv) {
    inside_.preferredUri = true;
  } else if (name == L"field"sv) {
    match_.emplace();
    inside_.field = true;
    const auto id = attributes.Value(L"id");
    if (!id.empty()) match_->SetId(id);
    const auto ranges = attributes.Value(L"m");
    if (!ranges.empty()) AddRanges(*match_, ranges);
  } else if (name == L"inlist"sv) {
    if (!typeSeen_) Presence()->SetInList(true);
    inside_.inlist = true;
  } else if (name == L"type"sv) {
    typeSeen_ = true;
    Presence()->SetInList(attributes.Value(L"inlist") == L"true"sv);
    inside_.type = true;
  } else if (name == L"contactStatus"sv) {
    inside_.contactStatus = true;
  } else if (name == L"diversionAccess"sv) {
    inside_.diversionAccess = true;
  }
}

void PidfContentHandler::EndElement(const std::wstring& namespaceUri, const std::wstring& localName,
                                    const std::wstring&) {
  // Trimmed where it stands: the text is read here and cleared before the
  // next element's.
  XMLSAX::TrimWhiteSpaceInPlace(text_);
  const struct Clear {
    std::wstring& text;
    ~Clear() { text.clear(); }
  } clear{text_};
  const std::wstring& text = text_;
  if (XMLSAX::Is(namespaceUri, pidf::kPidf)) {
    EndPidf(localName, text);
  } else if (XMLSAX::Is(namespaceUri, pidf::kDataModel)) {
    EndDataModel(localName, text);
  } else if (XMLSAX::Is(namespaceUri, pidf::kCaps)) {
    EndCaps(localName, text);
  } else if (XMLSAX::Is(namespaceUri, pidf::kVozerudiv)) {
    EndVozerudiv(localName, text);
  } else if (XMLSAX::Is(namespaceUri, pidf::kRpid)) {
    if (localName == L"user-input"sv) {
      if (inside_.userInput && device_) device_->SetIdle(text == L"idle"sv);
      inside_.userInput = false;
    } else if (localName == L"activities"sv) {
      inside_.activities = false;
    }
  } else if (XMLSAX::Is(namespaceUri, pidf::kCipid)) {
    if (localName == L"card"sv) {
      if (inside_.card) Presence()->SetCard(text);
      inside_.card = false;
    } else if (localName == L"icon"sv) {
      if (inside_.icon) Presence()->SetIcon(text);
      inside_.icon = false;
    }
  }
}

void PidfContentHandler::EndPidf(const std::wstring& name, const std::wstring& text) {
  if (name == L"tuple"sv) {
    if (tuple_) body_.tuples_.emplace(tuple_->GetId(), std::move(*tuple_));
    tuple_.reset();
  } else if (name == L"status"sv) {
    inside_.status = false;
  } else if (name == L"basic"sv) {
    if (inside_.basic && tuple_) tuple_->SetOpen(text == L"open"sv);
    inside_.basic = false;
  } else if (name == L"contact"sv) {
    // A contact the stack cannot read ends the parse.
    if (tuple_) tuple_->SetContact(StringToUri(text));
  }
}

void PidfContentHandler::EndDataModel(const std::wstring& name, const std::wstring& text) {
  if (name == L"deviceID"sv) {
    if (inside_.deviceId && tuple_) {
      tuple_->SetDeviceId(text);
    } else if (inside_.deviceId && device_) {
      device_->SetDeviceId(text);
    }
    inside_.deviceId = false;
  } else if (name == L"device"sv) {
    if (device_) body_.devices_.emplace(device_->GetId(), std::move(*device_));
    device_.reset();
  } else if (name == L"person"sv) {
    inside_.person = false;
  } else if (name == L"note"sv) {
    if (inside_.note) Presence()->AppendNote(text);
    inside_.note = false;
  }
}

void PidfContentHandler::EndCaps(const std::wstring& name, const std::wstring& text) {
  if (name == L"servcaps"sv) {
    inside_.servcaps = false;
  } else if (name == L"extensions"sv) {
    inside_.extensions = false;
  } else if (name == L"supported"sv) {
    inside_.supported = false;
  } else if (name == L"duplex"sv) {
    inside_.duplex = false;
  } else if (name == L"audio"sv) {
    if (inside_.audio && tuple_) tuple_->SetAudio(text == L"true"sv);
    inside_.audio = false;
  } else if (name == L"description"sv) {
    if (inside_.description && tuple_) tuple_->SetDescription(text);
    inside_.description = false;
  }
}

void PidfContentHandler::EndVozerudiv(const std::wstring& name, const std::wstring& text) {
  PidfPresence* presence = Presence();
  const auto take = [&](bool& inside, auto set) {
    if (inside && presence) (presence->*set)(text);
    inside = false;
  };
  if (name == L"activity"sv) {
    take(inside_.activity, &PidfPresence::SetActivity);
  } else if (name == L"role"sv) {
    take(inside_.role, &PidfPresence::SetRole);
  } else if (name == L"exchange"sv) {
    take(inside_.exchange, &PidfPresence::SetExchange);
  } else if (name == L"futurePresenceAccess"sv) {
    take(inside_.futurePresenceAccess, &PidfPresence::SetFuturePresenceAccess);
  } else if (name == L"contactStatus"sv) {
    take(inside_.contactStatus, &PidfPresence::SetContactStatus);
  } else if (name == L"diversionAccess"sv) {
    take(inside_.diversionAccess, &PidfPresence::SetDiversionAccess);
  } else if (name == L"collaboration"sv) {
    if (inside_.collaboration && presence) presence->SetCollaboration(text == L"true"sv);
    inside_.collaboration = false;
  } else if (name == L"preferred-uri"sv) {
    if (inside_.preferredUri && presence) {
      presence->SetPreferredUri(StringToUriOr(text, "Invalid uri"));
    }
    inside_.preferredUri = false;
  } else if (name == L"field"sv) {
    if (inside_.field && match_) {
      match_->SetText(text);
      body_.searchMatches_.emplace(match_->GetId(), std::move(*match_));
      match_.reset();
    }
    inside_.field = false;
  } else if (name == L"inlist"sv) {
    if (inside_.inlist && !typeSeen_ && presence) {
      presence->SetAddable(false);
      presence->SetEditable(text == L"PERSONAL"sv);
      presence->SetRemovable(text == L"PERSONAL"sv || text == L"SHORTCUT"sv);
    }
    inside_.inlist = false;
  } else if (name == L"type"sv) {
    if (inside_.type && presence) {
      if (text == L"SHORTCUT"sv) {
        presence->SetRemovable(true);
      } else if (text == L"DIRECTORY"sv) {
        presence->SetAddable(true);
      } else if (text == L"PERSONAL"sv) {
        bool inList = true;
        presence->SetAddable(presence->GetInList(inList) && !inList);
        presence->SetEditable(true);
        presence->SetRemovable(true);
      } else if (text == L"INHERITED"sv) {
        presence->SetAddable(false);
      }
      typeSeen_ = true;
    }
    inside_.type = false;
  }
}

}  // namespace mdl
