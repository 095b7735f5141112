#pragma once

#include "engine/subscription/isubscription_usage.h"

namespace mdl {

struct MessageSummary;

// A "message-summary" subscription (RFC 3842) as its owner reads it: the
// last summary the server sent. The getters read the summary of the last
// NOTIFY the usage took; owners call them from their slot of the updated
// signal.
class IMwiSubscription : public ISubscriptionUsage {
 public:
  // The summary's "Messages-Waiting: yes".
  virtual bool HasMessagesWaiting() const = 0;
  // The class's counts (new, old, urgent new, urgent old) into `out`; false,
  // with `out` untouched, when the summary has no line of that class.
  virtual bool GetVoiceMessages(MessageSummary& out) const = 0;
  virtual bool GetFaxMessages(MessageSummary& out) const = 0;
  virtual bool GetMissedCallsMessages(MessageSummary& out) const = 0;
  virtual bool GetCallRecordingMessages(MessageSummary& out) const = 0;
};

}  // namespace mdl
