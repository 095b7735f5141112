#pragma once
// A local call manager that makes no calls: it announces the calls a test
// hands it and answers every query as a manager without calls would.

#include <sstream>
#include <string>
#include <vector>

#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/icall_media_source.h"
#include "engine/call/ilocal_call_manager.h"
#include "resip/name_addr.h"

namespace doubles {

struct LocalCallManagerDouble : mdl::ILocalCallManager {
  // The calls its queries know; a test fills it.
  std::vector<mdl::ILocalCallChannel::Ptr> known;
  // The tones SendDtmf was asked for.
  std::vector<int> dtmf;

  // Writes the address it was asked to call into `outgoing`, and answers
  // `made`: empty unless a test gives a call, as a manager that can make no
  // call now (no sound device, another call being set up) answers.
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const resip::NameAddr& to, bool) override {
    std::ostringstream text;
    to.encode(text);
    outgoing.push_back(text.str());
    return made;
  }
  // The same for a request, with " auto-answer" when it asks for it.
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const mdl::OutgoingCallRequest& request) override {
    std::ostringstream text;
    request.target.encode(text);
    if (request.answerMode == mdl::AnswerModeAuto) text << " auto-answer";
    outgoing.push_back(text.str());
    return {};
  }
  bool CanCreateOutgoingCall() const override { return false; }
  bool CanAcceptIncomingCall() const override { return false; }
  void AddChannel(const mdl::ILocalCallChannel::Ptr& channel) override { added(channel); }
  std::vector<mdl::ILocalCallChannel::Ptr> GetChannels() const override { return known; }
  mdl::ILocalCallChannel::Ptr GetChannel(const std::wstring& id) const override {
    for (const auto& call : known) {
      if (call->GetId() == id) return call;
    }
    return {};
  }
  std::size_t GetChannelCount() const override { return known.size(); }
  mdl::ILocalCallChannel::Ptr GetCallingChannel() const override { return {}; }
  std::vector<mdl::ILocalCallChannel::Ptr> GetRingingChannels() const override { return {}; }
  mdl::ILocalCallChannel::Ptr GetActiveChannel() const override { return {}; }
  int GetNonHoldedCallsCount() const override { return 0; }
  bool IsLocalCallId(const std::wstring&) const override { return false; }
  int GetSpeechInputLevel() const override { return 0; }
  void SendDtmf(int tone) override { dtmf.push_back(tone); }
  void HoldCalls(const std::wstring&, Completion done) override {
    if (done) done(true);
  }
  void UnholdCalls(const std::wstring&, Completion done) override {
    if (done) done(true);
  }
  void HangupAll() override {}
  ChannelSignal::Connection ConnectOnChannelAdded(const ChannelSignal::Slot& slot) override {
    return added.Connect(slot);
  }
  ChannelSignal::Connection ConnectOnChannelRemoved(const ChannelSignal::Slot& slot) override {
    return removed.Connect(slot);
  }
  ChannelSignal::Connection ConnectOnCallStateChanged(const ChannelSignal::Slot& slot) override {
    return stateChanged.Connect(slot);
  }
  ResultSignal::Connection ConnectOnHoldCallsCompleted(const ResultSignal::Slot& slot) override {
    return holdDone.Connect(slot);
  }
  ResultSignal::Connection ConnectOnUnholdCallsCompleted(const ResultSignal::Slot& slot) override {
    return unholdDone.Connect(slot);
  }
  NotStartedSignal::Connection ConnectOnCallNotStarted(const NotStartedSignal::Slot& slot) override {
    return notStarted.Connect(slot);
  }
  ScreenSharingSignal::Connection ConnectOnScreenSharingInvite(const ScreenSharingSignal::Slot& slot) override {
    return screenSharing.Connect(slot);
  }
  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> GetAdHocConfChannel() const override { return conference; }

  std::vector<std::string> outgoing;
  mdl::ILocalCallChannel::Ptr made;
  // Empty unless a test gives one.
  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference;
  ChannelSignal added;
  ChannelSignal removed;
  ChannelSignal stateChanged;
  ResultSignal holdDone;
  ResultSignal unholdDone;
  ScreenSharingSignal screenSharing;
  NotStartedSignal notStarted;
};

}  // namespace doubles
