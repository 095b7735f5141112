#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/signal.h"
#include "resip/dialog_id.h"
#include "resip/dum/handles.h"
#include "resip/dum/invite_session_handler.h"
#include "resip/name_addr.h"
#include "resip/parser_container.h"
#include "resip/shared_ptr.h"
#include "resip/token.h"
#include "sip_manager/call_types.h"

namespace resip {
class Contents;
class DialogUsageManager;
class InviteSession;
class SdpContents;
class SipMessage;
class UserProfile;
class WarningCategory;
}  // namespace resip

namespace mdl {

class InfoTransactionHandle;
class InviteAppDialogSet;

// One call's INVITE dialog set, outgoing or incoming, over the dialog usage
// manager: it keeps what the call's INVITE and 2xx said, turns every invite
// callback the invite session handler routes to it into a signal, and
// drives the dialog for its owner (the call channel). Created only by the
// session factory, held by shared pointer; the dialog set refers to it
// weakly. GUI thread only.
class Session : private boost::noncopyable {
 public:
  using TerminatedReason = resip::InviteSessionHandler::TerminatedReason;
  using OfferAnswerType = resip::InviteSessionHandler::OfferAnswerType;

  // Outgoing: the INVITE goes to `target` (see Invite…).
  Session(resip::DialogUsageManager& dum, resip::SharedPtr<resip::UserProfile> profile, const resip::NameAddr& target);
  // Incoming: `invite` made `server`.
  Session(resip::DialogUsageManager& dum, resip::SharedPtr<resip::UserProfile> profile,
          resip::ServerInviteSessionHandle server, const resip::SipMessage& invite);
  // Ends the call (End).
  ~Session();

  // Signals, fired by the callback of the same name.
  Signal<void(TerminatedReason, const resip::SipMessage*)> SigTerminated;
  Signal<void(resip::InviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&)> SigAnswer;
  Signal<void(resip::InviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&)> SigRemoteSdpChanged;
  Signal<void(const resip::SipMessage&, const resip::SdpContents&)> SigOffer;
  Signal<void(const resip::SipMessage&)> SigUpdateWithNoContent;
  Signal<void(OfferAnswerType, const resip::SipMessage&)> SigNewSession;
  Signal<void(const resip::SipMessage&)> SigOutgoingConnected;
  Signal<void(const resip::SipMessage&)> SigIncomingConnected;
  Signal<void(const resip::SipMessage*)> SigOfferRejected;
  Signal<void(const resip::SipMessage&)> SigInfo;
  Signal<void(const resip::SipMessage&)> SigFailure;
  Signal<void(const resip::SipMessage&)> SigProvisional;
  Signal<void(const resip::SipMessage&)> SigTrying;
  Signal<void(resip::ClientInviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&)> SigEarlyMedia;
  Signal<void(resip::ClientInviteSessionHandle)> SigEarlyMediaUpdate;
  Signal<void(const resip::SipMessage&)> SigReferAccepted;
  Signal<void(const resip::SipMessage&)> SigReferRejected;
  // The new session, its INVITE, true for Join and false for Replaces.
  Signal<void(boost::shared_ptr<Session>, const resip::SipMessage&, bool)> SigReplaced;
  Signal<void(const resip::SipMessage&)> SigOfferRequired;
  Signal<void(const resip::SipMessage&)> SigHoldNotify;
  Signal<void(const resip::SipMessage&)> SigTalkNotify;
  Signal<void(resip::SipMessage&)> SigReadyToSend;
  Signal<void(resip::ServerSubscriptionHandle, const resip::SipMessage&)> SigRefer;
  Signal<void(resip::ClientSubscriptionHandle, const resip::SipMessage&)> SigReferSubscriptionNew;
  // The message is null when the subscription ended without one (a time-out).
  Signal<void(resip::ClientSubscriptionHandle, const resip::SipMessage*)> SigReferSubscriptionTerminated;
  Signal<void(resip::ClientSubscriptionHandle, const resip::SipMessage&, bool)> SigReferNotify;

  // Callbacks, from the invite session handler.
  void OnNewSession(resip::ClientInviteSessionHandle h, OfferAnswerType oat, const resip::SipMessage& msg);
  void OnProvisional(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg);
  void OnTrying(const resip::SipMessage& msg);
  void OnEarlyMedia(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp);
  void OnOutgoingConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg);
  void OnIncomingConnected(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  void OnOffer(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp);
  void OnAnswer(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp);
  void OnRemoteSdpChanged(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp);
  void OnOfferRequired(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  void OnOfferRejected(resip::InviteSessionHandle h, const resip::SipMessage* msg);
  void OnUpdateWithNoContent(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  // Answers the INFO 200, then SigInfo.
  void OnInfo(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  void OnInfoSuccess(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  void OnInfoFailure(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  void OnFailure(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg);
  void OnTerminated(resip::InviteSessionHandle h, TerminatedReason reason, const resip::SipMessage* msg);
  void OnRefer(resip::InviteSessionHandle h, resip::ServerSubscriptionHandle sub, const resip::SipMessage& msg);
  void OnReferAccepted(resip::InviteSessionHandle h, resip::ClientSubscriptionHandle sub, const resip::SipMessage& msg);
  void OnReferRejected(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  void OnReplaced(boost::shared_ptr<Session> newSession, const resip::SipMessage& invite, bool isJoin);
  void OnHoldNotify(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  void OnTalkNotify(resip::InviteSessionHandle h, const resip::SipMessage& msg);
  // Every message the invite session sends, before it leaves.
  void OnReadyToSend(resip::InviteSessionHandle h, resip::SipMessage& msg);
  void onRedirected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg);

  // The REFER client subscription's events (from the "refer" handler).
  void OnReferSubscriptionNew(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify);
  void OnReferSubscriptionTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg);
  void OnReferNotify(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder);
  // The body of the last NOTIFY sent on the subscription of a REFER we
  // received (a copy), or none.
  void SetReferBody(const resip::Contents* body);
  const resip::Contents* GetReferBody() const { return referBody_.get(); }

  // Outgoing: the set the first INVITE goes out with (the stack owns it
  // from then on). Incoming: the set the stack made for the INVITE.
  void SetAppDialogSet(std::unique_ptr<InviteAppDialogSet> dialogSet);
  void SetAppDialogSet(InviteAppDialogSet& dialogSet);

  // The invite session the operations act on: the incoming one, else the
  // answered outgoing dialog, else the oldest early dialog; null when none.
  resip::InviteSession* GetInviteSession() const;
  void ProvideOffer(const resip::SdpContents& offer);
  void ProvideAnswer(const resip::SdpContents& answer);
  void RequestOffer();
  // On the incoming session only: the handle exception for an outgoing one.
  void Accept();
  void Provisional(int code);
  // Nothing without an invite session.
  void Reject(int code, resip::WarningCategory* warning = nullptr);
  // Hangs up whatever the phase: BYE, CANCEL, or (before any answer) ends
  // every dialog that still comes up. A ringing incoming call is the
  // owner's to Reject.
  void End();
  const resip::SdpContents& GetLocalSdp() const;
  const resip::SdpContents& GetRemoteSdp() const;
  resip::DialogSetId GetDialogSetId() const;
  const resip::NameAddr& GetRemoteTarget() const { return remoteTarget_; }
  const resip::NameAddr& GetRemoteParty() const { return remoteParty_; }
  const std::wstring& GetDiversionReason() const { return diversionReason_; }
  // The party of the incoming INVITE's first Diversion header, if any.
  const std::optional<resip::NameAddr>& GetFirstDiversion() const { return firstDiversion_; }
  // Every Diversion header of the incoming INVITE, in the order received.
  const std::vector<resip::NameAddr>& GetDiversions() const { return diversions_; }
  const std::wstring& GetReferredByOrgCid() const { return referredByOrgCid_; }
  std::string GetOriginalTargetUser() const { return originalTargetUser_; }
  std::string GetCtiCallId() const { return ctiCallId_; }
  std::string GetSessionId() const { return sessionId_; }
  // 2: the peer said Unsupported: recording; 1: it supports it; 0: neither.
  int GetRecordingSupport() const;
  bool PeerSupportsOptionTag(const std::string& tag) const;
  bool IsIncoming() const { return incoming_; }

  // The first INVITE in its four forms.
  void Invite(const resip::SdpContents& offer, const AnswerMode& mode);
  void InviteWithoutOffer();
  void InviteWithReplaces(const resip::SdpContents& offer, const ReplaceDialogInfo* info, bool earlyOnly);
  void InviteFromRefer(const resip::SipMessage& refer, const resip::SdpContents& offer,
                       resip::ServerSubscriptionHandle referSub);
  // Adds the program's headers (Allow-Events, X-Brisol-DTMF, the session
  // id) where missing; never replaces one.
  void DecorateMessage(resip::SipMessage& msg) const;
  static resip::Tokens GetSupportedEventPackages();
  static bool NeedsAllowEvents(const resip::SipMessage& msg);

  // One DTMF relay INFO: tones 0-9, 10 (*), 11 (#), 12-15 (A-D); false for
  // any other tone or when no INFO can be sent.
  bool SendDtmf(int tone);
  // The body of a DTMF relay INFO, empty for a tone outside 0-15.
  static std::string DtmfRelayBody(int tone);
  // A recording INFO; its handle reports the answer. Empty when nothing
  // could be sent or the INFO waits behind another.
  boost::shared_ptr<InfoTransactionHandle> StartRecording(bool on);
  // Blind transfer, on a connected call only.
  void Refer(const resip::NameAddr& target);
  // Attended transfer: asks the peer to replace `other`'s dialog. Throws
  // std::runtime_error when either call is not connected, so the caller
  // can fall back.
  void ReferWithReplaces(const boost::shared_ptr<Session>& other);

  // The cause of the first Reason header that has one ("Q.850;cause=16"),
  // -1 when there is none or it does not read: a Reason's cause is
  // optional (RFC 3326) and must not hold up the end of a call.
  static int ReasonCause(const resip::SipMessage* msg);

 private:
  void StoreUnsupported(const resip::SipMessage& msg);
  void CaptureRecordingRequest(resip::SipMessage& info);
  void Send(resip::SharedPtr<resip::SipMessage> invite);
  // The handle of the oldest INFO still unanswered, null when nobody kept it.
  boost::shared_ptr<InfoTransactionHandle> TakeInfoInFlight();

  std::map<resip::Handled::Id, resip::ClientInviteSessionHandle> earlyDialogs_;
  // The INFOs sent and not yet answered, oldest first; a recording INFO's
  // handle, or an empty one for any other. The stack sends a dialog's
  // INFOs one at a time, each when the one before is answered, so an
  // answer is the oldest one's (their CSeq is the stack's, written only as
  // they leave).
  std::deque<boost::weak_ptr<InfoTransactionHandle>> infosInFlight_;
  boost::shared_ptr<InfoTransactionHandle> lastRecordingRequest_;
  resip::ServerInviteSessionHandle serverSession_;
  resip::InviteSessionHandle connectedClient_;
  resip::AppDialogSetHandle dialogSet_;
  // An outgoing session's dialog set until its first INVITE hands it to
  // the stack.
  std::unique_ptr<InviteAppDialogSet> unsentDialogSet_;
  resip::NameAddr remoteTarget_;
  resip::NameAddr remoteParty_;
  std::wstring referredByOrgCid_;
  std::wstring diversionReason_;
  std::optional<resip::NameAddr> firstDiversion_;
  std::vector<resip::NameAddr> diversions_;
  resip::DialogUsageManager& dum_;
  resip::SharedPtr<resip::UserProfile> profile_;
  bool endRequested_ = false;
  // SigTerminated has fired: the owner hears of one end per call.
  bool terminated_ = false;
  bool incoming_ = false;
  std::unique_ptr<resip::Contents> referBody_;
  resip::Tokens peerUnsupported_;
  std::string originalTargetUser_;
  std::string sessionId_;
  std::string ctiCallId_;
};

}  // namespace mdl
