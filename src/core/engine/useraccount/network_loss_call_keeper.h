#pragma once

#include <functional>
#include <memory>
#include <string>

#include "brisolutils/timer_source.h"

namespace mdl {

// The account's calls across a loss of the network. A call goes on while
// the network is gone for a while (the user may not even notice): the
// media and the dialog are left as they are, and once the account is
// registered again every call is refreshed with a re-INVITE, at the new
// address if the machine's changed. A call ended while there is no way to
// the far end (the user hangs up, or the loss lasts past the bound) keeps
// its BYE back until the way is there again, so the far end does learn of
// the end. GUI thread.
class NetworkLossCallKeeper {
 public:
  // How long after the account lost its registration for a loss of the
  // network its calls are kept before they are ended.
  static constexpr unsigned kBoundMs = 30000;

  // What the keeper acts on: the account's calls and the SIP sessions.
  struct Calls {
    std::function<void()> hangUpAll;
    // Keeps back (true) or lets go (false) the BYEs of calls ended meanwhile.
    std::function<void(bool)> holdEnds;
    // Re-INVITEs every call, our address `from` now `to`.
    std::function<void(const std::string& from, const std::string& to)> refresh;
  };

  NetworkLossCallKeeper(Calls calls, ITimerSource& timers, unsigned boundMs = kBoundMs);
  // Lets go of the BYEs still kept: the stack sends them as it can.
  ~NetworkLossCallKeeper();
  NetworkLossCallKeeper(const NetworkLossCallKeeper&) = delete;
  NetworkLossCallKeeper& operator=(const NetworkLossCallKeeper&) = delete;

  // After every check of the network monitor: whether that check found a
  // way to the server (a loss still being bridged counts as none), and the
  // local address it found.
  void OnNetworkCheck(bool reachable, const std::string& address);
  // The account gave up its registration for a loss of the network.
  void KeepCalls();
  // The registration's connection was lost while the network stayed (the
  // registrar closed it, or a new one is refused: its certificate expired
  // mid-call): the calls go on as they are, and a call ended before the
  // account is registered again keeps its BYE back until then, when it
  // goes over the new connection. Without this the BYE went at once, over
  // a connection that could not be made, and the far end's call stayed up.
  void HoldEndsUntilRegistered();
  // The account is registered again, from `address`.
  void Resume(const std::string& address);
  // The account stops waiting for the network (signed out, stopped,
  // suspended, reconfigured): the calls it kept end. Ends held for the next
  // registration stay held: the account's own restart after a lost
  // registration passes through here on its way to that registration.
  void GiveUp();
  // The account no longer signs in (signed out): the ends held for its
  // next registration go as they can.
  void StopAwaitingRegistration();

  bool IsKeeping() const { return keeping_; }
  bool AreEndsHeld() const { return held_; }

 private:
  void OnBoundPassed();
  void UpdateHold();
  static void Guarded(const wchar_t* what, const std::function<void()>& step);

  Calls calls_;
  ITimerSource& timers_;
  const unsigned boundMs_;
  std::unique_ptr<IOneShotTimer> bound_;
  bool reachable_ = true;
  bool keeping_ = false;
  bool awaitingRegistration_ = false;
  bool held_ = false;
  // The address the calls were made from: that of the last check that
  // found the way before the loss.
  std::string address_;
};

}  // namespace mdl
