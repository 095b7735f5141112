/*
 * Answers questions about one address from document_, the last presence document taken in through
 * Update. Both Update overloads store a document only after it has been read without throwing,
 * then raise `changed`; a null body clears it instead. The getters keep no state of their own:
 * some go through Person(), others walk the document's tuples and devices, and without a document
 * they give empty text, false or Unknown.
 */
#include "engine/subscription/presentity.h"

#include <boost/make_shared.hpp>
#include <boost/throw_exception.hpp>

#include "engine/subscription/isubscription.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/utils/intercom.h"

namespace mdl {

Presentity::Presentity(const resip::Uri& uri) : uri_(uri) {}

Presentity::~Presentity() = default;

// Takes a body it does not own. Null means "no presence" here, while the overload for shared
// documents throws on null. A second null in a row changes nothing and signals nothing.
void Presentity::Update(const resip::Contents* body) {
  if (!body) {
    // The server holds no presence of the address (nothing published, or
    // all of it withdrawn): what was known of it is over.
    if (!document_) return;
    // Cleared before the signal, so that a slot asking the getters already sees no presence.
    document_.reset();
    if (signals_) signals_->changed();
    return;
  }
  const auto* pidf = dynamic_cast<const PidfContents*>(body);
  if (!pidf) BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  auto copy = boost::make_shared<PidfContents>(*pidf);
  // Read before it replaces anything: a document that does not read would
  // otherwise leave the presentity with nothing good to answer from.
  copy->GetPresence();
  Update(boost::shared_ptr<const PidfContents>(std::move(copy)));
}

// Shares the document instead of copying it, so the caller must not change it afterwards.
void Presentity::Update(const boost::shared_ptr<const PidfContents>& document) {
  if (!document) BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  // Called for its exception only: if the document does not read, this throws while document_
  // still holds the one before, and no signal goes out.
  document->GetPresence();
  document_ = document;
  if (signals_) signals_->changed();
}

// Only passes the end on to the slots. document_ is kept, so the getters go on answering from the
// last document.
void Presentity::Terminate(long code, const std::wstring& reason) {
  if (signals_) signals_->terminated(code, reason);
}

// The signals are made on first use. Until then signals_ is null, which is why Update and
// Terminate test it before raising anything.
Presentity::OwnSignals& Presentity::Signals() {
  if (!signals_) signals_ = std::make_unique<OwnSignals>();
  return *signals_;
}

// Null without a document, and also when the document itself yields no person; callers have to
// check.
const PidfPresence* Presentity::Person() const { return document_ ? document_->GetPresence() : nullptr; }

// Runs one text getter on the person. Its result is dropped, so a caller cannot tell a missing
// person from an empty text.
std::wstring Presentity::PersonText(bool (PidfPresence::*get)(std::wstring&) const) const {
  std::wstring text;
  if (const PidfPresence* person = Person()) (person->*get)(text);
  return text;
}

// Starts from false, so every permission read through here counts as not given while there is no
// person.
bool Presentity::PersonFlag(bool (PidfPresence::*get)(bool&) const) const {
  bool flag = false;
  if (const PidfPresence* person = Person()) (person->*get)(flag);
  return flag;
}

std::wstring Presentity::GetActivity() const { return PersonText(&PidfPresence::GetActivity); }
std::wstring Presentity::GetActivityAvailability() const { return PersonText(&PidfPresence::GetAvailable); }
std::wstring Presentity::GetActivityExpiration() const { return PersonText(&PidfPresence::GetUntil); }
std::wstring Presentity::GetNote() const { return PersonText(&PidfPresence::GetNote); }
std::wstring Presentity::GetRole() const { return PersonText(&PidfPresence::GetRole); }
std::wstring Presentity::GetContactStatus() const { return PersonText(&PidfPresence::GetContactStatus); }
std::wstring Presentity::GetVcard() const { return PersonText(&PidfPresence::GetCard); }
std::wstring Presentity::GetFuturePresencePermission() const {
  return PersonText(&PidfPresence::GetFuturePresenceAccess);
}
std::wstring Presentity::GetDiversionAccess() const { return PersonText(&PidfPresence::GetDiversionAccess); }
std::wstring Presentity::GetCollaborationCapability() const {
  return PersonText(&PidfPresence::GetCollaborationCapability);
}

bool Presentity::IsCollaborationEnabled() const {
  const PidfPresence* person = Person();
  return person && person->GetCollaboration();
}

// Needs both the enabled flag and one of two exact, case-sensitive values; any other capability
// text counts as none.
bool Presentity::HasCollaborationCapability() const {
  if (!IsCollaborationEnabled()) return false;
  const std::wstring capability = GetCollaborationCapability();
  return capability == L"FULL_COLLABORATION" || capability == L"PARTIAL_COLLABORATION";
}

bool Presentity::IsActivityUpdateAllowed() const { return PersonFlag(&PidfPresence::GetActivityUpdateAllowed); }
bool Presentity::IsNoteUpdateAllowed() const { return PersonFlag(&PidfPresence::GetNoteUpdateAllowed); }
bool Presentity::IsRoleUpdateAllowed() const { return PersonFlag(&PidfPresence::GetRoleUpdateAllowed); }
bool Presentity::IsAddable() const { return PersonFlag(&PidfPresence::GetAddable); }
bool Presentity::IsEditable() const { return PersonFlag(&PidfPresence::GetEditable); }
bool Presentity::IsRemovable() const { return PersonFlag(&PidfPresence::GetRemovable); }
bool Presentity::GetInList() const { return PersonFlag(&PidfPresence::GetInList); }

bool Presentity::GetPreferredUri(resip::Uri& out) const {
  const PidfPresence* person = Person();
  return person && person->GetPreferredUri(out);
}

bool Presentity::GetCalendarEvent(PidfPresence::CalendarEvent& out) const {
  const PidfPresence* person = Person();
  return person && person->GetCalendarEvent(out);
}

bool Presentity::GetTrimmedPersonText(std::wstring& out) const {
  const PidfPresence* person = Person();
  std::wstring text;
  if (!person || !person->GetExchange(text)) return false;
  // Without a "{" find returns npos and substr keeps the whole text. "Ann {Sales}" gives "Ann ":
  // the blank before the brace stays.
  out = text.substr(0, text.find(L'{'));
  return true;
}

// Returns what stands between the first "{" and the first "}". In "Ann {Sales}" these are at 4 and
// 10, so 5 characters from position 5 are taken: "Sales". `out` is left alone when either brace is
// missing.
bool Presentity::GetBracedPersonText(std::wstring& out) const {
  const PidfPresence* person = Person();
  std::wstring text;
  if (!person || !person->GetExchange(text)) return false;
  const std::size_t open = text.find(L'{');
  const std::size_t close = text.find(L'}');
  if (open == std::wstring::npos || close == std::wstring::npos) return false;
  // A "}" before the first "{" closes nothing: everything after the "{".
  out = close < open ? text.substr(open + 1) : text.substr(open + 1, close - open - 1);
  return true;
}

// `out` is written only when the id is found.
bool Presentity::GetField(const std::wstring& id, Field& out) const {
  if (!document_) return false;
  // The fields are read with the person: a const look-up of the parsed map.
  const auto& fields = const_cast<PidfContents&>(*document_).GetSearchMatches();
  const auto found = fields.find(id);
  if (found == fields.end()) return false;
  out = found->second;
  return true;
}

// Unlike GetField, always overwrites `out`: without a document it comes back empty.
void Presentity::GetFields(Fields& out) const {
  out.clear();
  if (document_) out = const_cast<PidfContents&>(*document_).GetSearchMatches();
}

bool Presentity::IsOpen() const {
  if (!document_) return false;
  for (const auto& [id, tuple] : document_->GetTuples()) {
    bool open = false;
    if (tuple.GetOpen(open) && open) return true;
  }
  return false;
}

// One open tuple decides for the whole address. Tuples that state no status are skipped, so closed
// plus unstated gives Closed, closed plus open gives Open, and Unknown remains only when no tuple
// states anything.
IPresentity::Basic Presentity::GetBasicStatus() const {
  if (!document_) return Basic::Unknown;
  Basic status = Basic::Unknown;
  for (const auto& [id, tuple] : document_->GetTuples()) {
    bool open = false;
    if (!tuple.GetOpen(open)) continue;
    if (open) return Basic::Open;
    status = Basic::Closed;
  }
  return status;
}

bool Presentity::HasMessageCapability() const {
  if (!document_) return false;
  for (const auto& [id, tuple] : document_->GetTuples()) {
    bool message = false;
    if (tuple.GetMessage(message) && message) return true;
  }
  return false;
}

bool Presentity::HasSmsCapability() const {
  if (!document_) return false;
  for (const auto& [id, tuple] : document_->GetTuples()) {
    bool sms = false;
    if (tuple.GetSms(sms) && sms) return true;
  }
  return false;
}

// Joins tuples to devices by device id. The address is idle only if at least one matching device
// states its idle flag and all that do are idle: two matches with true and false give false, and
// no match gives false too.
bool Presentity::IsIdle() const {
  if (!document_) return false;
  bool allIdle = true;
  bool found = false;
  for (const auto& [id, tuple] : document_->GetTuples()) {
    bool message = false;
    std::wstring deviceId;
    if (!tuple.GetMessage(message) || !tuple.GetDeviceId(deviceId)) continue;
    for (const auto& [key, device] : document_->GetDevices()) {
      std::wstring id2;
      bool idle = false;
      // A device that states no idle flag is left out, and so does not count as active.
      if (!device.GetDeviceId(id2) || id2 != deviceId || !device.GetIdle(idle)) continue;
      allIdle = allIdle && idle;
      found = true;
    }
  }
  return found && allIdle;
}

// The loop does not stop at the first hit: with several intercom contacts, the last one in the
// order of the tuples ends up in `out`.
bool Presentity::GetIntercomUri(resip::Uri& out) const {
  if (!document_) return false;
  bool hit = false;
  for (const auto& [id, tuple] : document_->GetTuples()) {
    resip::Uri contact;
    if (!tuple.GetContact(contact)) continue;
    if (HasIntercomParameter(contact)) {
      out = contact;
      hit = true;
    }
  }
  return hit;
}

bool Presentity::IsIntercomCapable() const {
  resip::Uri scratch;
  return GetIntercomUri(scratch);
}

}  // namespace mdl
