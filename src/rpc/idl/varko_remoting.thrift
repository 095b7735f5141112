// The engine's RPC interface as outside applications and the built-in headset
// support see it: the call service they call, and the three one-way event
// services the engine calls back on the event channel a client opens.
//
// Wire: Thrift framed transport, binary protocol, multiplexed under the
// service names below ("CallService:getCalls"). Build with
//   thrift --gen cpp:pure_enums varko_remoting.thrift
// (any other Thrift generator works for an outside application).

namespace cpp varko.remoting
namespace py varko.remoting

enum CallState {
  Connecting = 0,
  Calling = 1,
  Ringing = 2,
  Busy = 3,
  Declined = 4,
  Failed = 5,
  Connected = 6,
  OnHold = 7,
  Holding = 8,
  Resuming = 9,
  Idle = 10,
  Disconnecting = 11,
  Disconnected = 12,
  Declining = 13,
  RemoteHold = 14,
  Transferring = 15,
  BlindTransferring = 16,
  Terminated = 17
}

// By the final SIP status of a failed call.
enum CallFailure {
  CallFailureForbidden = 0,
  CallFailureNotFound = 1,
  CallFailureTemporarilyUnavailable = 2,
  CallFailureNotAcceptableHere = 3,
  CallFailureUnknown = 4
}

// The telephone-event codes of the twelve keys.
enum DtmfTone {
  DtmfTone0 = 0,
  DtmfTone1 = 1,
  DtmfTone2 = 2,
  DtmfTone3 = 3,
  DtmfTone4 = 4,
  DtmfTone5 = 5,
  DtmfTone6 = 6,
  DtmfTone7 = 7,
  DtmfTone8 = 8,
  DtmfTone9 = 9,
  DtmfToneStar = 10,
  DtmfToneHash = 11
}

// The kind of client, sent as the plain i32 clientType of RpcEngine.start.
enum ClientType {
  ClientTypeUnknown = 0,
  ClientTypeHeadset = 1,
  ClientTypeInternal = 99
}

enum SigningInFailure {
  SigningInFailureUnknown = 0,
  ConnectionFailed = 1,
  SigningInFailureAuthenticationFailed = 2,
  SigningInFailureUserDisabled = 3,
  SigningInFailurePasswordExpired = 4
}

enum SignoutReason {
  SignoutReasonUnknown = 0,
  SignoutReasonUserDisabled = 3,
  SignoutReasonPasswordExpired = 4
}

// The user's calls on this device. A callId is the engine's text for a call.
service CallService {
  list<string> getCalls(),
  CallState getCallState(1: string callId),
  string getRemotePartyDisplayName(1: string callId),
  string getRemotePartyDisplayNumber(1: string callId),
  string getRemotePartyId(1: string callId),
  // Whole seconds since the call was connected.
  i64 getDuration(1: string callId),
  // When the call was connected: the local clock reading, in whole seconds
  // counted from 1970-01-01 00:00:00.
  i64 getStartTime(1: string callId),
  bool isSystemMicMuted(),
  void placeCall(1: string phoneNumber),
  void answerCall(1: string callId),
  void declineCall(1: string callId),
  void hangupCall(1: string callId),
  void holdCall(1: string callId),
  void resumeCall(1: string callId),
  void transferCallTo(1: string callId, 2: string remoteParty),
  bool sendDtmf(1: string callId, 2: DtmfTone tone),
  void setSystemMicMuted(1: bool muted),
  // Plays the WAVE file at the path soundFile once, heard by the user only
  // (not sent to the far end). Throws when there is no such call, or when
  // the file cannot be played.
  void playAlertSoundInCall(1: string callId, 2: string soundFile)
}

// For each change the engine sends onCallStateChanged, then the new state's
// own event; the n-th event below belongs to the CallState of value n - 1.
service CallStateEvents {
  oneway void onConnecting(1: string callId),
  oneway void onCalling(1: string callId),
  oneway void onRinging(1: string callId),
  oneway void onBusy(1: string callId),
  oneway void onDeclined(1: string callId),
  oneway void onFailed(1: string callId, 2: CallFailure failure, 3: string reasonMessage),
  oneway void onConnected(1: string callId),
  oneway void onOnHold(1: string callId),
  oneway void onHolding(1: string callId),
  oneway void onResuming(1: string callId),
  oneway void onIdle(1: string callId),
  oneway void onDisconnecting(1: string callId),
  oneway void onDisconnected(1: string callId),
  oneway void onDeclining(1: string callId),
  oneway void onRemoteHold(1: string callId),
  oneway void onTransferring(1: string callId),
  oneway void onBlindTransferring(1: string callId),
  oneway void onTerminated(1: string callId),
  oneway void onCallStateChanged(1: string callId, 2: CallState state),
  oneway void onSystemMicMuteChanged(1: bool muted)
}

service CallLifecycleEvents {
  oneway void onCallCreated(1: string callId),
  oneway void onCallTerminated(1: string callId)
}

service EngineEvents {
  oneway void onSigningIn(),
  oneway void onSigningInFailed(1: SigningInFailure reason),
  oneway void onSignedIn(),
  oneway void onSigningOut(1: SignoutReason reason),
  oneway void onSignedOut(1: SignoutReason reason)
}
