#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"

namespace resip {
class NameAddr;
class SipMessage;
}  // namespace resip

namespace mdl {

class Session;
struct OutgoingCallRequest;
namespace adhocconf {
class IAdHocConfChannel;
}

// The account's calls of this device: it makes them, admits incoming ones,
// holds and resumes the others around a call, and keeps every call it was
// given until the call reports it has stopped. GUI thread.
class ILocalCallManager {
 public:
  using ChannelSignal = Signal<void(ILocalCallChannel::Ptr)>;
  using ResultSignal = Signal<void(bool)>;
  using ScreenSharingSignal = Signal<void(const resip::SipMessage&, boost::shared_ptr<Session>)>;
  // A new call that did not start because other calls would not go on
  // hold: the new call (ended right after), and those calls.
  using NotStartedSignal = Signal<void(ILocalCallChannel::Ptr, std::vector<ILocalCallChannel::Ptr>)>;
  // The one answer to a hold or resume request: true when every call asked
  // is where it was asked to go.
  using Completion = std::function<void(bool)>;

  virtual ~ILocalCallManager() = default;

  // A call to `remote`, placed at once (after the others are on hold when
  // `holdOthers`); empty when no call can be made now.
  virtual ILocalCallChannel::Ptr CreateOutgoing(const resip::NameAddr& remote, bool holdOthers) = 0;
  virtual ILocalCallChannel::Ptr CreateOutgoing(const OutgoingCallRequest& request) = 0;
  // Whether a new outgoing call, or an incoming one, would be taken now.
  virtual bool CanCreateOutgoingCall() const = 0;
  virtual bool CanAcceptIncomingCall() const = 0;

  // Keeps the call and announces it.
  virtual void AddChannel(const ILocalCallChannel::Ptr& channel) = 0;
  // Every call kept, in id order ("10" before "9").
  virtual std::vector<ILocalCallChannel::Ptr> GetChannels() const = 0;
  virtual ILocalCallChannel::Ptr GetChannel(const std::wstring& id) const = 0;
  virtual std::size_t GetChannelCount() const = 0;
  // The first call that is calling out; empty when none.
  virtual ILocalCallChannel::Ptr GetCallingChannel() const = 0;
  // The incoming calls still offered to the user.
  virtual std::vector<ILocalCallChannel::Ptr> GetRingingChannels() const = 0;
  // The first connected call, else the first on hold; empty when none.
  virtual ILocalCallChannel::Ptr GetActiveChannel() const = 0;
  // The calls not on hold (failed and ended ones do not count).
  virtual int GetNonHoldedCallsCount() const = 0;
  // Whether a SIP Call-ID belongs to a call of this device.
  virtual bool IsLocalCallId(const std::wstring& callId) const = 0;
  // The microphone level of the voice engine; 0 without one.
  virtual int GetSpeechInputLevel() const = 0;
  // Sends the DTMF tone (0-9 the digits, 10 "*", 11 "#") on every call, in
  // id order; each call sends only while it is connected.
  virtual void SendDtmf(int tone) = 0;

  // Holds (resumes) every call but `exceptId` (none when empty). `done`
  // hears exactly once: also when the manager is busy with another request
  // (false, from a 0 ms timer) or the request is abandoned by HangupAll.
  virtual void HoldCalls(const std::wstring& exceptId, Completion done = {}) = 0;
  virtual void UnholdCalls(const std::wstring& exceptId, Completion done = {}) = 0;
  // Forgets whatever request is running and asks every call to hang up;
  // each goes when it has stopped.
  virtual void HangupAll() = 0;

  virtual ChannelSignal::Connection ConnectOnChannelAdded(const ChannelSignal::Slot& slot) = 0;
  // After the call stopped and was let go; the slot gets the last reference
  // the manager held.
  virtual ChannelSignal::Connection ConnectOnChannelRemoved(const ChannelSignal::Slot& slot) = 0;
  virtual ChannelSignal::Connection ConnectOnCallStateChanged(const ChannelSignal::Slot& slot) = 0;
  // The result of every hold (resume) request the manager carried out.
  virtual ResultSignal::Connection ConnectOnHoldCallsCompleted(const ResultSignal::Slot& slot) = 0;
  virtual ResultSignal::Connection ConnectOnUnholdCallsCompleted(const ResultSignal::Slot& slot) = 0;
  // Without it a user who placed the call would see nothing happen.
  virtual NotStartedSignal::Connection ConnectOnCallNotStarted(const NotStartedSignal::Slot& slot) = 0;
  // An INVITE that asks for screen sharing ("Require: x-brisol-screensharing");
  // the slot owns the session's answer. Without a slot it is an ordinary call.
  virtual ScreenSharingSignal::Connection ConnectOnScreenSharingInvite(const ScreenSharingSignal::Slot& slot) = 0;
  // The account's one ad-hoc conference, there whether or not it runs.
  virtual boost::shared_ptr<adhocconf::IAdHocConfChannel> GetAdHocConfChannel() const = 0;
};

}  // namespace mdl
