#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <functional>
#include "rpc_idl/CallLifecycleEvents.h"
#include "rpc_idl/CallService.h"
#include "rpc_idl/CallStateEvents.h"

class IThreadSwitcher;

namespace mdl {
class ILocalCallChannel;
class IUserAccount;
}  // namespace mdl

namespace api {

class CallSnapshot;

// The CallService of one RPC client: every request runs on the GUI thread,
// where the calls live, while the connection's thread waits for it, except
// getCalls and getCallState, answered from the server's CallSnapshot; the call
// manager's and the microphone's changes go back to the client's event
// channel as CallStateEvents and CallLifecycleEvents.
class CallServiceHandler : public varko::remoting::CallServiceIf,
                           public std::enable_shared_from_this<CallServiceHandler> {
 public:
  // Without a snapshot getCalls and getCallState run on the GUI thread too.
  CallServiceHandler(std::uint32_t id, boost::shared_ptr<mdl::IUserAccount> account, IThreadSwitcher& switcher,
                     std::shared_ptr<const CallSnapshot> snapshot = nullptr);
  ~CallServiceHandler() override;

  // Connects to the engine's signals; the slots reach the handler only while it lives.
  void connect();
  void setApiVersion(std::int32_t version);
  void setEnabled(bool enabled);
  void setCallStateListener(varko::remoting::CallStateEventsIf* listener);
  void setCallLifecycleListener(varko::remoting::CallLifecycleEventsIf* listener);

  void getCalls(std::vector<std::string>& calls) override;
  varko::remoting::CallState getCallState(const std::string& callId) override;
  void getRemotePartyDisplayName(std::string& name, const std::string& callId) override;
  void getRemotePartyDisplayNumber(std::string& number, const std::string& callId) override;
  void getRemotePartyId(std::string& id, const std::string& callId) override;
  int64_t getDuration(const std::string& callId) override;
  int64_t getStartTime(const std::string& callId) override;
  bool isSystemMicMuted() override;
  void placeCall(const std::string& phoneNumber) override;
  void answerCall(const std::string& callId) override;
  void declineCall(const std::string& callId) override;
  void hangupCall(const std::string& callId) override;
  void holdCall(const std::string& callId) override;
  void resumeCall(const std::string& callId) override;
  void transferCallTo(const std::string& callId, const std::string& remoteParty) override;
  bool sendDtmf(const std::string& callId, varko::remoting::DtmfTone tone) override;
  void setSystemMicMuted(bool muted) override;
  void playAlertSoundInCall(const std::string& callId, const std::string& soundFile) override;

  // The engine's call state as the interface names it.
  static varko::remoting::CallState toCallState(const mdl::ILocalCallChannel& channel);
  static varko::remoting::CallFailure toCallFailure(std::int32_t statusCode);

 private:
  using ChannelPtr = boost::shared_ptr<mdl::ILocalCallChannel>;

  void checkAdmitted() const;
  // Runs the work on the GUI thread and waits for it.
  void onGuiThread(const std::function<void()>& work);
  ChannelPtr channelFromId(const std::string& callId) const;
  [[noreturn]] void throwNoChannel(const std::string& callId) const;
  bool isEnabled() const;

  void onCallStateChanged(const ChannelPtr& channel);
  void notifyCallStateListener(const std::string& callId, const mdl::ILocalCallChannel& channel);
  void onCallCreated(const ChannelPtr& channel);
  void onCallTerminated(const ChannelPtr& channel);
  void onMicMuteChanged(bool muted);

  const std::uint32_t id_;
  boost::shared_ptr<mdl::IUserAccount> account_;
  IThreadSwitcher& threadSwitcher_;
  const std::shared_ptr<const CallSnapshot> snapshot_;
  // The engine's signal connections: dropping them disconnects.
  std::vector<boost::shared_ptr<void>> connections_;

  mutable std::mutex stateMutex_;
  std::int32_t apiVersion_ = 0;
  bool enabled_ = true;

  std::mutex listenerMutex_;
  std::map<std::string, varko::remoting::CallState> lastStates_;
  varko::remoting::CallLifecycleEventsIf* callLifecycleListener_ = nullptr;
  varko::remoting::CallStateEventsIf* callStateListener_ = nullptr;
};

}  // namespace api
