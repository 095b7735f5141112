#pragma once
// The two typing-notice machines of a conversation (RFC 3994): whether the
// peer types, told to the chat window, and whether the local user types,
// told to the peer as "active" and "idle" notices.

#include <memory>

namespace mdl {

class ITimerSource;

// What the machines ask of their conversation.
class IIsComposingHost {
 public:
  virtual ~IIsComposingHost() = default;
  virtual void OnPeerComposing() = 0;
  virtual void OnPeerComposingStopped() = 0;
  virtual void SendComposingActive() = 0;
  virtual void SendComposingIdle() = 0;
  virtual ITimerSource& ComposingTimers() = 0;
};

// How long the peer counts as typing without a new notice, how often an
// "active" notice is repeated while the user types, and how long after the
// last keystroke the user counts as idle.
inline constexpr unsigned kComposingRefreshMs = 120000;
inline constexpr unsigned kComposingIdleMs = 15000;

// Idle (told once as the machine starts) until the peer's "active" notice;
// active until an "idle" notice, a text, or 120 s without a notice.
class IsComposingIncomingFsm {
 public:
  explicit IsComposingIncomingFsm(IIsComposingHost& host);
  ~IsComposingIncomingFsm();
  void Initiate();
  void Composing();
  void ComposingStopped();
  void MessageCompleted();

  struct Machine;

 private:
  std::unique_ptr<Machine> machine_;
};

// Idle (silent) until the user types: then an "active" notice, repeated
// every 120 s while typing goes on, and "idle" after 15 s without a
// keystroke or when the input is cleared. Sending a text ends typing
// without a notice.
class IsComposingOutgoingFsm {
 public:
  explicit IsComposingOutgoingFsm(IIsComposingHost& host);
  ~IsComposingOutgoingFsm();
  void Initiate();
  void Composing();
  void ComposingStopped();
  void MessageCompleted();

  struct Machine;

 private:
  std::unique_ptr<Machine> machine_;
};

}  // namespace mdl
