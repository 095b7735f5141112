#pragma once

#include <compare>
#include <iosfwd>

#include "resip/data.h"

namespace resip {

class SipMessage;

// A dialog set: the Call-ID and the tag of our side (the From tag of the
// request that began it). Default-constructed it is empty (invalid).
class DialogSetId {
 public:
  DialogSetId() = default;
  DialogSetId(const Data& callId, const Data& tag) : callId_(callId), tag_(tag) {}
  // From a request or a response: its Call-ID and From tag; empty when the
  // message has none.
  explicit DialogSetId(const SipMessage& message);

  const Data& getCallId() const { return callId_; }
  const Data& getLocalTag() const { return tag_; }
  bool empty() const { return callId_.empty(); }

  friend bool operator==(const DialogSetId&, const DialogSetId&) = default;
  friend auto operator<=>(const DialogSetId&, const DialogSetId&) = default;

 private:
  Data callId_;
  Data tag_;
};

// A dialog: Call-ID, local tag, remote tag.
class DialogId {
 public:
  DialogId() = default;
  DialogId(const Data& callId, const Data& localTag, const Data& remoteTag)
      : dialogSetId_(callId, localTag), remoteTag_(remoteTag) {}

  const DialogSetId& getDialogSetId() const { return dialogSetId_; }
  const Data& getCallId() const { return dialogSetId_.getCallId(); }
  const Data& getLocalTag() const { return dialogSetId_.getLocalTag(); }
  const Data& getRemoteTag() const { return remoteTag_; }

  friend bool operator==(const DialogId&, const DialogId&) = default;
  friend auto operator<=>(const DialogId&, const DialogId&) = default;

 private:
  DialogSetId dialogSetId_;
  Data remoteTag_;
};

std::ostream& operator<<(std::ostream& out, const DialogSetId& id);
std::ostream& operator<<(std::ostream& out, const DialogId& id);

}  // namespace resip
