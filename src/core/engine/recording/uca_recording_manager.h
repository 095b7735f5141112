#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/iremote_call_channel.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/recording/uc_recording_actions.h"

namespace mdl {

class IHttpManager;
class IHttpRequest;
class IOneShotTimer;
class ITimerSource;
class IUserAccount;

namespace orvelapi {
class IApiRequest;
class IApiRequestQueue;
}  // namespace orvelapi

// The control of a recording the telephony server makes of one call: its
// state (paused, saved, failed, duration), the actions the server allows,
// and the requests to pause, resume, save or discard it. Over a CTI call the
// call's record describes it and the call carries the requests; over a call
// of the dialog list its parameters describe it and the requests go to the
// server's recording API. One call at a time. GUI thread.
class UCARecordingManager {
 public:
  using NotifySignal = Signal<void()>;

  // Reads the user's address, the server's base address, domain, user id and
  // ticket once. `timers` (mdl::GlibTimerSource() in the program) runs the
  // message and retry timers; it outlives the manager.
  UCARecordingManager(IUserAccount* account, ITimerSource& timers);
  ~UCARecordingManager();

  UCARecordingManager(const UCARecordingManager&) = delete;
  UCARecordingManager& operator=(const UCARecordingManager&) = delete;

  // An empty pointer only drops the call of that kind.
  void AttachCTICall(const ICTICallChannel::Ptr& call);
  void AttachRemoteCall(const IRemoteCallChannel::Ptr& call);
  ICTICallChannel::Ptr GetCTICall() const { return ctiCall_; }

  // What the row shows may have changed.
  NotifySignal::Connection ConnectOnUpdated(const NotifySignal::Slot& slot) { return onUpdated_.Connect(slot); }
  // An action failed.
  NotifySignal::Connection ConnectOnFailure(const NotifySignal::Slot& slot) { return onFailure_.Connect(slot); }

  void PerformAction(UC_RECORDING_ACTIONS action);
  // By upper-case name: "PAUSE", "RESUME", "SAVE", "DISCARD".
  bool IsActionAllowed(const std::wstring& name) const;
  bool CanPause() const { return IsActionAllowed(L"PAUSE"); }
  bool CanResume() const { return IsActionAllowed(L"RESUME"); }
  bool CanSave() const { return IsActionAllowed(L"SAVE"); }
  bool CanDiscard() const { return IsActionAllowed(L"DISCARD"); }
  bool IsPaused() const;
  bool IsSaved() const;
  bool IsFailed() const { return state_ == UC_RECORDING_FAILED; }
  bool HasDuration() const;
  unsigned int GetDuration() const;
  // Ends a transient message asked for outside its state.
  std::wstring GetStatusText();
  std::wstring GetHintText() const;

  UC_RECORDING_ACTIONS GetState() const { return state_; }

 private:
  void Refresh();
  bool LoadProperties();
  void SendAction(const std::wstring& recordingId, const std::wstring& action);
  void OnCompleted(long status, const boost::shared_ptr<IHttpRequest>& response);
  void OnRecordingFailure();
  void OnMessageTimer();
  void Detach();
  void StartMessageTimer();
  const std::wstring* Property(const std::wstring& key) const;

  std::map<std::wstring, std::wstring> properties_;
  std::wstring userAddress_;
  std::wstring serverAddress_;
  std::wstring domain_;
  std::wstring userId_;
  std::wstring ticket_;
  ITimerSource& timers_;
  boost::weak_ptr<IHttpManager> httpService_;
  boost::shared_ptr<orvelapi::IApiRequestQueue> requestQueue_;
  boost::shared_ptr<orvelapi::IApiRequest> currentRequest_;
  // A completion after the manager is gone never reaches it.
  boost::signals2::scoped_connection requestConnection_;
  IRemoteCallChannel::Ptr remoteCall_;
  IRemoteCallChannel::NotifySignal::Connection remoteEndedConnection_;
  IRemoteCallChannel::NotifySignal::Connection remoteUpdatedConnection_;
  ICTICallChannel::Ptr ctiCall_;
  ICallControl::TerminatedSignal::Connection ctiTerminatedConnection_;
  ILocalCallChannel::ChannelSignal::Connection ctiStateConnection_;
  ICTICallChannel::NotifySignal::Connection ctiRecordingFailureConnection_;
  NotifySignal onUpdated_;
  NotifySignal onFailure_;
  std::unique_ptr<IOneShotTimer> messageTimer_;
  std::unique_ptr<IOneShotTimer> retryTimer_;
  // Whether the CTI call's recording was paused at its last report.
  bool ctiPaused_ = false;
  UC_RECORDING_ACTIONS state_ = UC_RECORDING_NONE;
  unsigned retryCount_ = 0;
};

}  // namespace mdl
