#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace mdl {

class Contact;

// One conversation with one peer as the chat window sees it: texts both
// ways, typing notices both ways, and a failure notice for each text that
// could not be delivered. GUI thread.
class IImChannel {
 public:
  typedef Signal<void(IImChannel*)> DestroyedSignal;
  typedef Signal<void(const std::wstring&)> MessageReceivedSignal;
  typedef Signal<void()> NoticeSignal;
  typedef Signal<void(int, const std::wstring&)> MessageFailedSignal;

  virtual ~IImChannel() = default;

  // Sends a text; `resend` marks the one repeat after a redirect.
  virtual void SendMessage(const std::wstring& text, bool resend) = 0;
  virtual boost::shared_ptr<Contact> GetContact() = 0;
  // The local user types, or has stopped (input cleared, window closed).
  virtual void NotifyComposing() = 0;
  virtual void NotifyComposingStopped() = 0;

  // Fired first thing in the destructor.
  virtual DestroyedSignal::Connection ConnectOnDestroyed(const DestroyedSignal::Slot& slot) = 0;
  virtual MessageReceivedSignal::Connection ConnectOnMessageReceived(const MessageReceivedSignal::Slot& slot) = 0;
  // Any MESSAGE of the conversation got a 2xx.
  virtual NoticeSignal::Connection ConnectOnMessageSent(const NoticeSignal::Slot& slot) = 0;
  // A text failed: the SIP status (or -1 for a failure the peer reported
  // later) and a short text for the user.
  virtual MessageFailedSignal::Connection ConnectOnMessageFailed(const MessageFailedSignal::Slot& slot) = 0;
  // The peer types, or has stopped.
  virtual NoticeSignal::Connection ConnectOnComposing(const NoticeSignal::Slot& slot) = 0;
  virtual NoticeSignal::Connection ConnectOnComposingStopped(const NoticeSignal::Slot& slot) = 0;
};

}  // namespace mdl
