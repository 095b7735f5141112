#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/call/ilocal_call_channel.h"

namespace mdl {
class ILocalCallManager;
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

// Sends the digits dialled after a number ("1234p5678": the "p5678") once the
// call connects: digits, "*" and "#" at once, each "p" or "," a pause of two
// seconds first. A call that ends first takes its digits with it. GUI thread.
class DtmfSender {
 public:
  static constexpr unsigned kPauseMs = 2000;

  // Tones go to the call's own SendDtmf (0 to 9, 10 for "*", 11 for "#").
  DtmfSender(mdl::ILocalCallManager& calls, mdl::ITimerSource& timers);
  ~DtmfSender();
  DtmfSender(const DtmfSender&) = delete;
  DtmfSender& operator=(const DtmfSender&) = delete;

  // Replaces what was queued for the call before.
  void QueueDtmfString(const mdl::ILocalCallChannel::Ptr& call, const std::wstring& digits);
  bool HasPending(const std::wstring& callId) const;

  // Splits a dial text at its first "p" or "," into the number to call and
  // the digits to send; only a plain number is split (a tel: or callto:
  // number, or digits alone), never a SIP address, whose user or host may
  // hold those letters.
  static std::pair<std::wstring, std::wstring> SplitDialString(const std::wstring& text);

 private:
  struct Playing {
    boost::weak_ptr<mdl::ILocalCallChannel> call;
    std::wstring rest;
    std::unique_ptr<mdl::IOneShotTimer> pause;
  };

  void OnCallStateChanged(const mdl::ILocalCallChannel::Ptr& call);
  void OnCallTerminated(const mdl::ILocalCallChannel::Ptr& call);
  // Sends up to the next pause and arms its timer; the entry goes when done.
  void Continue(const std::wstring& callId);

  mdl::ITimerSource& timers_;
  mdl::ILocalCallChannel::ChannelSignal::Connection stateConnection_;
  mdl::ILocalCallChannel::ChannelSignal::Connection terminatedConnection_;
  std::map<std::wstring, std::wstring> pendingDigits_;
  std::map<std::wstring, Playing> playing_;
};

}  // namespace gui
