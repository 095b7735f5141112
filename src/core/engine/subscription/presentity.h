#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/presence/ipresentity.h"
#include "resip/uri.h"
#include "sip_manager/bodies/pidf_presence.h"
#include "sip_manager/bodies/search_match.h"

namespace resip {
class Contents;
}

namespace mdl {

class PidfContents;

// What the client knows about one address's presence: the last presence
// document the server sent for it, and signals for a new one and for the
// end. Every accepted document replaces the one before and fires changed,
// whether anything differs or not. Without a document (or without a person
// in it) every getter answers its default. GUI thread.
class Presentity : public IPresentity {
 public:
  typedef Signal<void(long, const std::wstring&)> TerminatedSignal;
  typedef Signal<void()> ChangedSignal;
  // One custom field of the person (its id, value and matched ranges).
  typedef SearchMatch Field;
  typedef std::map<std::wstring, Field> Fields;

  explicit Presentity(const resip::Uri& uri);
  Presentity(const Presentity&) = delete;
  Presentity& operator=(const Presentity&) = delete;
  ~Presentity() override;

  // Takes a copy of a received presence document. Another body type throws
  // ISubscription::UnknownMediaTypeException; a document that does not read
  // throws its reader's exception. In both cases the last good document
  // stays and no signal fires. No body at all means the server holds no
  // presence of the address any more: the document goes.
  void Update(const resip::Contents* body);
  // The same for a document that is read already and never changes again
  // (a list's, which shares it rather than copying it).
  void Update(const boost::shared_ptr<const PidfContents>& document);
  // Fires terminated; the last document stays readable.
  void Terminate(long code, const std::wstring& reason);
  void SetName(const std::wstring& name) { name_ = name; }

  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) {
    return Signals().terminated.Connect(slot);
  }
  ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot) { return Signals().changed.Connect(slot); }

  resip::Uri GetUri() const { return uri_; }
  // The display name a resource list gave the resource; empty otherwise.
  std::wstring GetName() const { return name_; }
  bool HasDocument() const { return document_ != nullptr; }

  // The person.
  std::wstring GetActivity() const override;
  // The activities' "available" text ("true", "false" or another).
  std::wstring GetActivityAvailability() const;
  std::wstring GetActivityExpiration() const override;
  std::wstring GetFuturePresenceAvailable() const override { return GetActivityAvailability(); }
  std::wstring GetNote() const override;
  std::wstring GetRole() const override;
  std::wstring GetContactStatus() const;
  std::wstring GetVcard() const;
  std::wstring GetFuturePresencePermission() const override;
  std::wstring GetDiversionAccess() const override;
  std::wstring GetCollaborationCapability() const;
  bool IsCollaborationEnabled() const;
  // Enabled, with the capability "FULL_COLLABORATION" or "PARTIAL_COLLABORATION".
  bool HasCollaborationCapability() const;
  bool IsActivityUpdateAllowed() const override;
  bool IsNoteUpdateAllowed() const override;
  bool IsRoleUpdateAllowed() const override;
  bool IsAddable() const;
  bool IsEditable() const;
  bool IsRemovable() const;
  bool GetInList() const;
  bool GetPreferredUri(resip::Uri& out) const;
  bool GetCalendarEvent(PidfPresence::CalendarEvent& out) const;
  // The person's "exchange" text before its first "{" (all of it without one).
  bool GetTrimmedPersonText(std::wstring& out) const;
  // The text after the first "{" up to the first "}" that follows it.
  bool GetBracedPersonText(std::wstring& out) const;
  bool GetField(const std::wstring& id, Field& out) const;
  // Empties `out` first.
  void GetFields(Fields& out) const;

  // The services and devices.
  bool IsOpen() const;
  Basic GetBasicStatus() const override;
  bool HasMessageCapability() const;
  bool HasSmsCapability() const;
  // Every known user-input state of the devices the MESSAGE services name
  // is idle; false when none is known.
  bool IsIdle() const;
  // The contact of the last service (in id order) whose contact carries
  // "intercom=true".
  bool GetIntercomUri(resip::Uri& out) const;
  bool IsIntercomCapable() const;

 private:
  const PidfPresence* Person() const;
  std::wstring PersonText(bool (PidfPresence::*get)(std::wstring&) const) const;
  bool PersonFlag(bool (PidfPresence::*get)(bool&) const) const;

  const resip::Uri uri_;
  std::wstring name_;
  // Made on the first connection: a list of thousands keeps none for the
  // members nobody watches one by one.
  struct OwnSignals {
    TerminatedSignal terminated;
    ChangedSignal changed;
  };
  OwnSignals& Signals();
  std::unique_ptr<OwnSignals> signals_;
  boost::shared_ptr<const PidfContents> document_;
};

}  // namespace mdl
