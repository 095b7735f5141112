#include "engine/recording/call_recording_manager.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/account/iuser_account.h"
#include "engine/icall_control.h"
#include "engine/recording/recording_channel.h"
#include "engine/recording/recording_server_address.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/name_addr.h"

namespace mdl {

// One recording: the leg to the recording server, and the watch on the
// recorded call, whose end hangs the leg up.
class CallRecordingManager::RecordSession {
 public:
  RecordSession(const CallRecordingManagerParts& parts, ICallControl* call, const resip::NameAddr& server)
      : call_(call) {
    callTerminatedConnection_ = call->ConnectOnTerminated([this](ICallControl&, int, int) { OnCallTerminated(); });
    channel_ = boost::make_shared<RecordingChannel>(parts.media, server,
                                                    parts.encryptionLevel ? parts.encryptionLevel() : Off,
                                                    parts.timers);
    connectedConnection_ = channel_->ConnectOnConnected([this] { OnStarted(call_); });
    finishedConnection_ = channel_->ConnectOnFinished([this] { OnChannelFinished(); });
    channel_->Start();
  }

  ICallControl* Call() const { return call_; }
  RecordingChannel* Channel() const { return channel_.get(); }

  CallSignal OnStarted;
  CallSignal OnStopped;

 private:
  void OnCallTerminated() {
    if (channel_) channel_->Hangup();
  }
  void OnChannelFinished() {
    // The leg is let go while it reports; its report holds what it needs.
    channel_.reset();
    OnStopped(call_);
  }

  ICallControl* const call_;
  boost::shared_ptr<RecordingChannel> channel_;
  CallSignal::Connection callTerminatedConnection_;
  RecordingChannel::NotifySignal::Connection connectedConnection_;
  RecordingChannel::NotifySignal::Connection finishedConnection_;
};

CallRecordingManager::CallRecordingManager(const CallRecordingManagerParts& parts) : parts_(parts) {}

// The legs end their dialogs as they go; nothing is waited for.
CallRecordingManager::~CallRecordingManager() = default;

std::wstring CallRecordingManager::RecordingServer() const {
  const boost::shared_ptr<IRemoteSettings> remote = parts_.account.GetRemoteSettings();
  return remote ? remote->GetRecordingUri() : std::wstring();
}

bool CallRecordingManager::IsRecordingCallId(const std::wstring& callId) const {
  return std::any_of(sessions_.begin(), sessions_.end(), [&](const Entry& e) {
    return e.session->Channel() && e.session->Channel()->MatchesCallId(callId);
  });
}

bool CallRecordingManager::IsRecordingConfigured() const { return !RecordingServer().empty(); }

bool CallRecordingManager::StartRecording(ICallControl* call, std::wstring& error) {
  const std::wstring address = RecordingServer();
  if (address.empty()) {
    error = L"No recording service is configured";
    return false;
  }
  resip::NameAddr server;
  if (!call || !ParseRecordingServerAddress(address, server)) {
    error = L"The recording server address is invalid";
    return false;
  }
  Entry entry;
  entry.session = boost::make_shared<RecordSession>(parts_, call, server);
  RecordSession* const session = entry.session.get();
  entry.started = session->OnStarted.Connect([this](ICallControl* c) { onRecordingStarted_(c); });
  entry.stopped = session->OnStopped.Connect([this, session](ICallControl* c) { OnSessionStopped(session, c); });
  sessions_.push_back(std::move(entry));
  return true;
}

// The session that reported goes, not the first of its call: a call
// recorded twice keeps the recording that still runs.
void CallRecordingManager::OnSessionStopped(const RecordSession* session, ICallControl* call) {
  const auto found =
      std::find_if(sessions_.begin(), sessions_.end(), [&](const Entry& e) { return e.session.get() == session; });
  if (found == sessions_.end()) return;
  const Entry gone = std::move(*found);
  sessions_.erase(found);
  onRecordingStopped_(call);
}

CallRecordingManager::RecordSession* CallRecordingManager::FirstSessionOf(ICallControl* call) const {
  for (const Entry& e : sessions_) {
    if (e.session->Call() == call && e.session->Channel()) return e.session.get();
  }
  return nullptr;
}

bool CallRecordingManager::StopRecording(ICallControl* call) {
  RecordSession* session = FirstSessionOf(call);
  if (!session) return false;
  session->Channel()->Hangup();
  return true;
}

bool CallRecordingManager::PauseRecording(ICallControl* call) {
  RecordSession* session = FirstSessionOf(call);
  if (!session) return false;
  session->Channel()->Pause();
  return true;
}

bool CallRecordingManager::ResumeRecording(ICallControl* call) {
  RecordSession* session = FirstSessionOf(call);
  if (!session) return false;
  session->Channel()->Resume();
  return true;
}

ICallRecordingManager::CallSignal::Connection CallRecordingManager::ConnectOnRecordingStarted(
    const CallSignal::Slot& slot) {
  return onRecordingStarted_.Connect(slot);
}

ICallRecordingManager::CallSignal::Connection CallRecordingManager::ConnectOnRecordingStopped(
    const CallSignal::Slot& slot) {
  return onRecordingStopped_.Connect(slot);
}

}  // namespace mdl
