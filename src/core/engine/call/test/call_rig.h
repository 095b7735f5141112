#pragma once
// A call channel's surroundings for tests: an account, the registry, a clock
// moved by hand, a recording alert handler and a scripted media leg.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "../../http/test/fake_account.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/local_call_channel_proxy.h"
#include "engine/call/local_call_manager.h"
#include "sip_manager/session.h"
#include "sip_manager/session_factory.h"
#include "support/doubles/recording_alert_handler.h"
#include "resip/name_addr.h"
#include "scripted_call_media.h"
#include "scripted_media_source.h"
#include "support/manual_timer_source.h"

namespace calltest {

// Local settings whose flags read "1" or "0".
struct CallSettings : httptest::FakeSettings {
  bool GetBool(const std::wstring& key, bool defaultValue) const override {
    const auto found = values.find(key);
    return found == values.end() ? defaultValue : found->second == L"1";
  }
  int GetInt(const std::wstring& key, int defaultValue) const override {
    const auto found = values.find(key);
    return found == values.end() ? defaultValue : std::stoi(found->second);
  }
};

// The channel behind a call that the factory or the manager handed out (an
// ordinary call comes behind its proxy), for the steps a test plays on the
// channel itself.
inline mdl::LocalCallChannel& ChannelOf(mdl::ILocalCallChannel& call) {
  if (auto* proxy = dynamic_cast<mdl::LocalCallChannelProxy*>(&call)) return *proxy->CurrentChannel();
  return dynamic_cast<mdl::LocalCallChannel&>(call);
}

struct CallRig {
  // With a session factory, the manager takes its incoming INVITEs once started.
  explicit CallRig(mdl::ISessionFactory* factory = nullptr) : sessionFactory(factory) {}
  CallRig(const CallRig&) = delete;

  mdl::CallChannelContext Context() {
    mdl::CallChannelContext context{manager, account, alerts, timers};
    context.subscribeConference = subscribeConference;
    return context;
  }
  mdl::CallMediaMaker Maker() {
    return [this]() -> std::unique_ptr<mdl::ICallMedia> {
      if (media.throwFrom == "make") throw std::runtime_error("no voice engine");
      return std::make_unique<ScriptedCallMedia>(media);
    };
  }
  mdl::ILocalCallChannel::Ptr Incoming() {
    return mdl::CreateIncomingChannel(Context(), Caller(), Maker(), std::nullopt, L"", -1);
  }
  mdl::ILocalCallChannel::Ptr Outgoing() { return mdl::CreateOutgoingChannel(Context(), Caller(), Maker(), false); }
  static resip::NameAddr Caller() { return resip::NameAddr(resip::Data("<sip:bob@127.0.0.1>")); }
  std::vector<std::string> Took() { return std::exchange(media.calls, {}); }

  CallSettings settings;
  httptest::FakeEngine engine{nullptr};
  httptest::FakeAccount account{engine, settings};
  testsupport::ManualTimerSource timers;
  int inputLevel = 0;
  boost::shared_ptr<RecordingAlertHandler> alerts = boost::make_shared<RecordingAlertHandler>();
  MediaScript media;
  ScriptedMediaSource source{media, inputLevel};
  mdl::ISessionFactory* sessionFactory;
  // Empty: the channels' conference subscriptions go nowhere.
  mdl::ConferenceSubscriber subscribeConference;
  // Times the manager gave the heap's free memory back.
  int heapReturns = 0;
  mdl::LocalCallManager manager{mdl::LocalCallManagerParts{
      account, alerts, timers, &source, nullptr, sessionFactory, nullptr, [this] { ++heapReturns; }}};
};

// What a channel told its listeners, in order: "state N", "terminated R C",
// "stopped".
struct ChannelLog {
  explicit ChannelLog(const mdl::ILocalCallChannel::Ptr& channel) {
    keep.push_back(channel->ConnectOnStateChanged(
        [this](mdl::ILocalCallChannel::Ptr c) { seen.push_back("state " + std::to_string(c->GetState())); }));
    terminated = channel->ConnectOnTerminated([this](mdl::ICallControl&, int reason, int code) {
      seen.push_back("terminated " + std::to_string(reason) + " " + std::to_string(code));
    });
    stopped = channel->ConnectOnStopped([this, raw = channel.get()](mdl::IStoppable&) {
      // What the call answers by the time it reports it has stopped.
      seen.push_back("stopped " + std::string(raw->GetStateText() == L"Unknown" ? "Unknown" : "live") +
                     (raw->IsStateActive() ? " active" : "") + " hold " + std::to_string(raw->CanHold()));
    });
  }
  std::vector<std::string> Take() { return std::exchange(seen, {}); }
  // Status 16: the call has heard that its dialog ended. The stack answers a
  // BYE or CANCEL before the call hears of it, so a peer can be done first.
  bool Ended() const { return std::find(seen.begin(), seen.end(), "state 16") != seen.end(); }

  std::vector<std::string> seen;
  std::vector<mdl::ILocalCallChannel::ChannelSignal::Connection> keep;
  mdl::ICallControl::TerminatedSignal::Connection terminated;
  mdl::IStoppable::StoppedSignal::Connection stopped;
};

}  // namespace calltest
