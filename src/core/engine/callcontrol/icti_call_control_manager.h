#pragma once

#include <string>

#include "engine/callcontrol/icall_control_manager.h"

namespace mdl::callcontrol {

// The server's control of the user's CTI calls ("/api/call/control/v1/" and
// "/api/call/recording/v1/"), each request acting on one call the server
// reported (its CTI call id) with the state token of the call's latest
// report. Requests follow the status protocol of ICallControlManager; DTMF
// reports only its Completed, the consultative transfer nowhere. The
// operations of the base that have no CTI meaning do nothing. GUI thread.
class ICTICallControlManager : public ICallControlManager {
 public:
  struct MakeCallExtension {
    // With its "tel:" or "sip:" scheme.
    std::wstring destination;
    // Empty, "INTRUSION" or "DIVERSION_BYPASS".
    std::wstring type;
  };
  struct TransferCallExtension {
    bool blind = false;
    std::wstring stateToken;
    std::wstring destination;
    // "BASIC", "DIVERSION_BYPASS", "VOICEMAIL" or "CAMP_ON".
    std::wstring type;
  };
  struct AdhocConfCallExtension {
    std::wstring conferenceId;
    // The CTI call id of the call to bring into the conference.
    std::wstring targetCallId;
  };
  struct PickupCallExtension {
    std::wstring callId;
    std::wstring fromTag;
    std::wstring toTag;
    bool earlyOnly = false;
  };
  struct SendDTMFExtension {
    std::wstring stateToken;
    std::wstring digits;
  };

  using ICallControlManager::HoldCall;
  using ICallControlManager::MakeCall;
  using ICallControlManager::ParkCall;
  using ICallControlManager::ResumeCall;
  using ICallControlManager::TransferCall;

  // A call from `deviceId` to the extension's destination.
  virtual void MakeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& deviceId, const std::wstring& ticket,
                        const MakeCallExtension& extension) = 0;

  virtual StatusSignal::Connection ConnectOnAnswerCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetAnswerCallStatus() const = 0;
  // Answers the ringing call on `answerDeviceId`.
  virtual void AnswerCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                          const std::wstring& callId, const std::wstring& answerDeviceId,
                          const std::wstring& ticket) = 0;
  virtual void ParkCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) = 0;
  // Reports on the resume-parked-call status.
  virtual void PickupCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                          const std::wstring& deviceId, const std::wstring& ticket,
                          const PickupCallExtension& extension) = 0;
  // The single-step transfer.
  virtual void TransferCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                            const std::wstring& ticket, const std::wstring& callId,
                            const TransferCallExtension& extension) = 0;
  virtual void HoldCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) = 0;
  virtual void ResumeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                          const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) = 0;

  virtual StatusSignal::Connection ConnectOnAddCallToAdhocConfStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual void AddCallToAdhocConf(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                  const std::wstring& ticket, const std::wstring& callId,
                                  const AdhocConfCallExtension& extension) = 0;
  virtual StatusSignal::Connection ConnectOnRemoveCallFromAdhocConfStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual void RemoveCallFromAdhocConf(const std::wstring& server, const std::wstring& domain,
                                       const std::wstring& userId, const std::wstring& ticket,
                                       const std::wstring& callId, const std::wstring& participantId,
                                       const std::wstring& stateToken) = 0;
  virtual StatusSignal::Connection ConnectOnLeaveAdhocConfStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual void LeaveAdhocConf(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                              const std::wstring& ticket, const std::wstring& callId,
                              const std::wstring& stateToken) = 0;

  virtual StatusSignal::Connection ConnectOnRecordingStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetRecordingStatus() const = 0;
  // Set by the last start or stop request made, whatever its answer.
  virtual bool IsRecordingStarted() const = 0;
  virtual void StartRecording(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                              const std::wstring& ticket, const std::wstring& callId,
                              const std::wstring& stateToken) = 0;
  virtual void StopRecording(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                             const std::wstring& ticket, const std::wstring& callId,
                             const std::wstring& stateToken) = 0;
  virtual StatusSignal::Connection ConnectOnRecordingActionStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetRecordingActionStatus() const = 0;
  // "pause", "resume", "save" or "discard".
  virtual void RecordingAction(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                               const std::wstring& ticket, const std::wstring& callId,
                               const std::wstring& stateToken, const std::wstring& action) = 0;
  virtual StatusSignal::Connection ConnectOnSendDTMFStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual void SendDTMF(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const std::wstring& callId, SendDTMFExtension extension) = 0;
  virtual void StartStopRecording(bool start, const std::wstring& server, const std::wstring& domain,
                                  const std::wstring& userId, const std::wstring& ticket, const std::wstring& callId,
                                  const std::wstring& stateToken) = 0;
};

}  // namespace mdl::callcontrol
