#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/call/icall_media_source.h"
#include "engine/media/rtp_encryption_level.h"
#include "engine/recording/icall_recording_manager.h"

namespace mdl {

class IUserAccount;
class ITimerSource;
class RecordingChannel;

struct CallRecordingManagerParts {
  IUserAccount& account;
  // The call manager's media side: the voice engine and the legs.
  ICallMediaSource& media;
  // Defers the legs' finished reports (mdl::GlibTimerSource() in the program).
  ITimerSource& timers;
  // The media encryption the account asks for now.
  std::function<PreferedRTPEncryptionLevel()> encryptionLevel;
};

// One recording call (RecordingChannel) per recording, kept in a session
// that watches the recorded call and the leg. GUI thread.
class CallRecordingManager : public ICallRecordingManager {
 public:
  explicit CallRecordingManager(const CallRecordingManagerParts& parts);
  ~CallRecordingManager() override;

  CallRecordingManager(const CallRecordingManager&) = delete;
  CallRecordingManager& operator=(const CallRecordingManager&) = delete;

  bool IsRecordingCallId(const std::wstring& callId) const override;
  bool StartRecording(ICallControl* call, std::wstring& error) override;
  bool StopRecording(ICallControl* call) override;
  bool IsRecordingConfigured() const override;
  bool PauseRecording(ICallControl* call) override;
  bool ResumeRecording(ICallControl* call) override;
  CallSignal::Connection ConnectOnRecordingStarted(const CallSignal::Slot& slot) override;
  CallSignal::Connection ConnectOnRecordingStopped(const CallSignal::Slot& slot) override;

  // The recording calls in progress.
  std::size_t GetSessionCount() const { return sessions_.size(); }

  class RecordSession;

 private:
  struct Entry {
    boost::shared_ptr<RecordSession> session;
    CallSignal::Connection started;
    CallSignal::Connection stopped;
  };

  std::wstring RecordingServer() const;
  RecordSession* FirstSessionOf(ICallControl* call) const;
  void OnSessionStopped(const RecordSession* session, ICallControl* call);

  CallRecordingManagerParts parts_;
  // In the order the recordings were started.
  std::vector<Entry> sessions_;
  CallSignal onRecordingStarted_;
  CallSignal onRecordingStopped_;
};

}  // namespace mdl
