/*
 * Holds what is known of one person as a set of independent optional values, which it neither
 * parses nor checks. A PidfContents owns at most one such object: reading a document fills it, or
 * a caller fills the empty one that ResetPresence returns. WritePerson then turns part of it into
 * XML. It asks only for the note, activity, until, available and role, so a value in another
 * member does not reach the written document.
 */
#pragma once
// The person part of a presence document: the standard note and activities
// and the program's own extension elements. Every member may be absent;
// absent and present-but-empty are different states.

#include <optional>
#include <string>
#include <utility>

#include "resip/uri.h"
#include "sip_manager/bodies/optional_copy.h"

namespace mdl {

// The setters cannot take a member back to absent; for that, start from a new object, as
// PidfContents::ResetPresence does. Members do not affect each other here: rules such as "no end
// without an activity" are applied in WritePerson.
class PidfPresence {
 public:
  // Start time and busy type of the current calendar entry.
  using CalendarEvent = std::pair<std::wstring, std::wstring>;

  // Each getter copies the member into `out` when present and says whether
  // it was; each setter makes the member present. Collaboration reads as
  // false when absent; the icon is only ever set.
  bool GetNote(std::wstring& out) const { return CopyIfPresent(note_, out); }
  // Replaces the whole note, where AppendNote adds to it: setting "a" and then appending "b"
  // leaves "ab".
  void SetNote(const std::wstring& value) { note_ = value; }
  bool GetActivity(std::wstring& out) const { return CopyIfPresent(activity_, out); }
  // An empty activity is present here, but WritePerson treats it like an absent one and leaves out
  // the activities element.
  void SetActivity(const std::wstring& value) { activity_ = value; }
  bool GetUntil(std::wstring& out) const { return CopyIfPresent(until_, out); }
  // The text untilnextworkingday has a meaning of its own to WritePerson, which writes it as a
  // flag; other text is written as it stands.
  void SetUntil(const std::wstring& value) { until_ = value; }
  bool GetAvailable(std::wstring& out) const { return CopyIfPresent(available_, out); }
  // Goes out as an attribute beside the activity, and so only together with a non-empty one.
  void SetAvailable(const std::wstring& value) { available_ = value; }
  bool GetRole(std::wstring& out) const { return CopyIfPresent(role_, out); }
  // An empty role is not written, whereas an empty note is.
  void SetRole(const std::wstring& value) { role_ = value; }
  bool GetFuturePresenceAccess(std::wstring& out) const { return CopyIfPresent(futurePresenceAccess_, out); }
  void SetFuturePresenceAccess(const std::wstring& value) { futurePresenceAccess_ = value; }
  bool GetPreferredUri(resip::Uri& out) const { return CopyIfPresent(preferredUri_, out); }
  // Takes a finished Uri, so text must be converted, and bad text dealt with, before this call.
  void SetPreferredUri(const resip::Uri& value) { preferredUri_ = value; }
  bool GetCard(std::wstring& out) const { return CopyIfPresent(card_, out); }
  void SetCard(const std::wstring& value) { card_ = value; }
  void SetIcon(const std::wstring& value) { icon_ = value; }
  bool GetExchange(std::wstring& out) const { return CopyIfPresent(exchange_, out); }
  void SetExchange(const std::wstring& value) { exchange_ = value; }
  bool GetDiversionAccess(std::wstring& out) const { return CopyIfPresent(diversionAccess_, out); }
  void SetDiversionAccess(const std::wstring& value) { diversionAccess_ = value; }
  // The result is the value itself, not a sign of presence: absent and set to false look the same
  // to the caller.
  bool GetCollaboration() const { return collaboration_.value_or(false); }
  void SetCollaboration(bool value) { collaboration_ = value; }
  bool GetCollaborationCapability(std::wstring& out) const { return CopyIfPresent(collaborationCapability_, out); }
  void SetCollaborationCapability(const std::wstring& value) { collaborationCapability_ = value; }
  bool GetCalendarEvent(CalendarEvent& out) const { return CopyIfPresent(calendarEvent_, out); }
  void SetCalendarEvent(const CalendarEvent& value) { calendarEvent_ = value; }
  // The result and `out` answer different questions. After SetInList(false) the result is true and
  // `out` is false; on a new object the result is false. The same goes for the bool getters below.
  bool GetInList(bool& out) const { return CopyIfPresent(inList_, out); }
  void SetInList(bool value) { inList_ = value; }
  bool GetContactStatus(std::wstring& out) const { return CopyIfPresent(contactStatus_, out); }
  void SetContactStatus(const std::wstring& value) { contactStatus_ = value; }
  bool GetAddable(bool& out) const { return CopyIfPresent(addable_, out); }
  void SetAddable(bool value) { addable_ = value; }
  bool GetRemovable(bool& out) const { return CopyIfPresent(removable_, out); }
  void SetRemovable(bool value) { removable_ = value; }
  bool GetEditable(bool& out) const { return CopyIfPresent(editable_, out); }
  void SetEditable(bool value) { editable_ = value; }
  bool GetNoteUpdateAllowed(bool& out) const { return CopyIfPresent(noteUpdateAllowed_, out); }
  void SetNoteUpdateAllowed(bool value) { noteUpdateAllowed_ = value; }
  bool GetRoleUpdateAllowed(bool& out) const { return CopyIfPresent(roleUpdateAllowed_, out); }
  void SetRoleUpdateAllowed(bool value) { roleUpdateAllowed_ = value; }
  bool GetActivityUpdateAllowed(bool& out) const { return CopyIfPresent(activityUpdateAllowed_, out); }
  void SetActivityUpdateAllowed(bool value) { activityUpdateAllowed_ = value; }

  // Makes the note present: the old note (or nothing) followed by `text`.
  void AppendNote(const std::wstring& text) { note_ = note_.value_or(L"") + text; }

 private:
  // An empty optional means absent; one that holds an empty string means present but empty.
  std::optional<std::wstring> note_;
  std::optional<std::wstring> activity_;
  std::optional<std::wstring> until_;
  std::optional<std::wstring> available_;
  std::optional<std::wstring> role_;
  std::optional<std::wstring> futurePresenceAccess_;
  std::optional<resip::Uri> preferredUri_;
  std::optional<std::wstring> card_;
  std::optional<std::wstring> icon_;
  std::optional<std::wstring> exchange_;
  std::optional<std::wstring> diversionAccess_;
  std::optional<bool> collaboration_;
  std::optional<std::wstring> collaborationCapability_;
  std::optional<CalendarEvent> calendarEvent_;
  std::optional<bool> inList_;
  std::optional<std::wstring> contactStatus_;
  std::optional<bool> addable_;
  std::optional<bool> removable_;
  std::optional<bool> editable_;
  std::optional<bool> noteUpdateAllowed_;
  std::optional<bool> roleUpdateAllowed_;
  std::optional<bool> activityUpdateAllowed_;
};

}  // namespace mdl
