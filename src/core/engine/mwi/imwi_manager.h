#pragma once

#include <cstdint>

#include "brisolutils/signal.h"

namespace mdl {

// The message-waiting counts of the signed-in user: voice messages, faxes,
// missed calls and call recordings, as the server's message summaries last
// gave them. GUI thread.
class IMwiManager {
 public:
  typedef Signal<void()> MessagesSignal;

  virtual ~IMwiManager() = default;
  // After every summary (also one that changed no count) and on
  // FireMessagesChanged.
  virtual MessagesSignal::Connection ConnectOnMessagesChanged(const MessagesSignal::Slot& slot) = 0;
  // The subscription ended or the manager stopped; the counts are then 0.
  virtual MessagesSignal::Connection ConnectOnMessagesTerminated(const MessagesSignal::Slot& slot) = 0;
  // The class's new and old counts (the urgent ones are not handed out).
  // Before the manager's first start the arguments are left as they are.
  virtual void GetVoiceMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const = 0;
  virtual void GetFaxMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const = 0;
  virtual void GetMissedCallsMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const = 0;
  virtual void GetCallRecordingMessages(std::int32_t& newMessages, std::int32_t& oldMessages) const = 0;
  // Fires the changed signal without touching the counts.
  virtual void FireMessagesChanged() = 0;
};

}  // namespace mdl
