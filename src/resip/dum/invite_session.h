#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "resip/dialog_id.h"
#include "resip/dum/base_usage.h"
#include "resip/dum/dialog_usage.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/invite_session_handler.h"
#include "resip/dum/usage_timer.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "resip/stack/inbound_connections.h"

namespace resip {

class AppDialog;
class Contents;
class WarningCategory;

namespace dum {
class Manager;
class SavedEvent;
class TagList;
}  // namespace dum

// One INVITE dialog with its offer/answer state. sofia runs the
// transactions (PRACK, ACK, session timers); this class keeps what the
// application sees: which offer is open, the last negotiated SDP of each
// side, the INFO queue.
class InviteSession : public BaseUsage, public DialogUsage {
 public:
  ~InviteSession() override;

  InviteSessionHandle getSessionHandle() { return InviteSessionHandle(*this); }

  // A re-INVITE with `offer`; throws DialogUsage::Exception while an
  // offer/answer exchange is open.
  virtual void provideOffer(const Contents& offer);
  // The answer to the open offer; throws DialogUsage::Exception when none is
  // open.
  virtual void provideAnswer(const Contents& answer);
  // A re-INVITE without SDP.
  void requestOffer();
  // BYE or CANCEL as the state asks; onTerminated may come before return.
  void end() override;
  // Refuses the open offer (re-INVITE) or, for an unanswered incoming
  // INVITE, the session.
  virtual void reject(int statusCode, WarningCategory* warning = nullptr);
  // Sends an INFO now or after the one still outstanding; throws
  // UsageUseException when the session is not connected.
  void info(const Contents& contents);
  // Answers the INFO last received.
  void acceptNIT(int statusCode = 200);
  // Asks the peer to call `target`; with `referSub` the peer reports its
  // progress in NOTIFYs of an implicit "refer" subscription.
  void refer(const NameAddr& target, bool referSub = true);
  // The same, asking the peer to replace the dialog of `toReplace` (the
  // Refer-To carries that dialog's Replaces).
  void refer(const NameAddr& target, InviteSessionHandle toReplace, bool referSub = true);

  bool isConnected() const;
  bool isEarly() const;
  bool isAccepted() const;
  bool isTerminated() const { return state_ == Terminated; }

  // The last completed offer/answer, else the empty SDP.
  const SdpContents& getLocalSdp() const { return localSdp_ ? *localSdp_ : SdpContents::Empty; }
  const SdpContents& getRemoteSdp() const { return remoteSdp_ ? *remoteSdp_ : SdpContents::Empty; }
  bool hasRemoteSdp() const { return remoteSdp_ != nullptr; }
  const Tokens& getPeerSupportedOptionTags() const { return peerSupported_; }
  DialogId getId() const;

 protected:
  enum State {
    Calling,          // our INVITE sent, no final answer yet
    Cancelling,       // our CANCEL sent
    Offered,          // an incoming INVITE not answered yet
    Accepted,         // our 2xx sent, no ACK yet
    Connected,
    SentReinvite,     // our re-INVITE open
    ReceivedReinvite, // the peer's re-INVITE open
    Terminating,      // our BYE sent
    Terminated
  };

  InviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite, State state);

  void dispatch(const sofia::Event& event) override;
  InviteSessionHandler* handler() const;
  // Lets the application decorate `msg`, then converts it for sofia.
  void decorate(SipMessage& msg);
  // A re-INVITE with `offer`, or without SDP when null.
  void sendReinvite(const Contents* offer);
  // Our offer in the 200 to the peer's re-INVITE that came without SDP;
  // the ACK brings the answer.
  void answerReinviteWithOffer(const Contents& offer);
  // The ACK to a 2xx of ours, with our answer to the offer it carried.
  void sendAck(const Contents* answer);
  // Whether sofia acknowledges our INVITEs' 2xx itself: not when the 2xx
  // may carry an offer, whose answer belongs in the ACK.
  void setAutoAck(bool on);
  // The peer's offer came in the 2xx to an INVITE of ours without SDP.
  void onOfferInAnswer(const SipMessage& response, std::unique_ptr<SdpContents> offer);
  SipMessage requestSkeleton(MethodTypes method) const;
  // A response to the request of CSeq `answered`.
  static SipMessage responseSkeleton(int code, const CSeqCategory& answered);
  // Reports the end (once) and deletes the session.
  void terminate(InviteSessionHandler::TerminatedReason reason, const SipMessage* related);
  void onAck(const SipMessage& ack);
  // The final answer to our re-INVITE closes the exchange.
  void onReinviteResponse(const sofia::Event& event);
  // The BYE of end(), now.
  void sendBye();
  // A re-INVITE with our current SDP, its version raised and the address
  // `from` in its origin and connection lines made `to` (after a loss of
  // the network, which may have changed our address). The answer is
  // reported as a change of the peer's SDP, a dialog the peer has ended
  // meanwhile (481, 408) ends. False when an exchange is open or there is
  // no SDP yet: nothing is sent.
  bool refresh(const Data& from, const Data& to);
  void onRefreshResponse(const sofia::Event& event, const SipMessage& response);
  void sendInfo();
  // UPDATE: without a body answered 200 at once; with SDP an offer, like a
  // re-INVITE's.
  void onUpdate();
  // A MESSAGE inside the call: the handler may answer it (acceptNIT); 405
  // when it does not.
  void onMessageRequest();
  // The answer to the open offer, on the UPDATE that made it or else on the
  // re-INVITE.
  void respondToOffer(int code, const char* phrase, const dum::TagList& tags);
  void rememberPeer(const SipMessage& msg);
  static std::unique_ptr<SdpContents> SdpOf(const SipMessage& msg);

  SipMessage invite_;
  State state_;
  std::unique_ptr<SdpContents> localSdp_;
  std::unique_ptr<SdpContents> remoteSdp_;
  std::unique_ptr<SdpContents> proposedSdp_;  // our open offer
  std::unique_ptr<SdpContents> offeredSdp_;   // the peer's open offer
  // The peer's offer came in a 2xx: our answer goes into the ACK.
  bool answerInAck_ = false;
  // Our offer went in a 2xx: the ACK brings the answer.
  bool answerAwaitedInAck_ = false;
  bool autoAck_ = true;
  // end() kept the BYE back while the manager held session ends.
  bool byeHeld_ = false;
  // The open re-INVITE is a refresh, not an offer of the application's.
  bool refreshing_ = false;
  // What the end of our BYE reports.
  InviteSessionHandler::TerminatedReason byeReason_ = InviteSessionHandler::LocalBye;
  std::deque<std::unique_ptr<Contents>> infoQueue_;
  bool infoOutstanding_ = false;
  std::unique_ptr<dum::SavedEvent> pendingInfo_;
  std::unique_ptr<dum::SavedEvent> pendingUpdate_;  // the UPDATE whose offer is open
  Tokens peerSupported_;
  // The To-tag of the peer's dialog when sofia's handle may name another
  // (the early dialogs of a forked INVITE).
  Data remoteTag_;
  // Made by an incoming INVITE.
  const bool server_;
  // Our tag in the dialog, as the peer's messages show it.
  Data localTag_;
  void noteLocalTag(const sofia::Event& event);
  // The CSeq of the INVITE that made a client session (0: unknown).
  std::uint32_t inviteCseq_ = 0;
  // The CSeq of the request whose offer is open, and of the INFO or
  // MESSAGE waiting for its answer.
  CSeqCategory offerRequestCseq_;
  CSeqCategory nitCseq_;
  // The Allow-Events the application last gave sofia for this dialog.
  std::string allowEvents_;
  bool ended_ = false;
  // The application's object for this dialog, made when the dialog is.
  std::unique_ptr<AppDialog> appDialog_;
  // The connection the peer's messages of the established dialog come over
  // (no flow key: not watched); its end is reported once. A connection the
  // peer opened is kept open for the call while it follows it.
  Tuple flow_;
  sofia::FlowHold flowHold_;
  // Watches the connection `fromPeer` came over.
  void followFlow(const SipMessage& fromPeer);

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
};

class ClientInviteSession : public InviteSession {
 public:
  ClientInviteSessionHandle getHandle() { return ClientInviteSessionHandle(*this); }
  // The body of the last 18x, or null.
  const Contents* getEarlyMedia() const { return earlyMedia_.get(); }
  // While the INVITE is unanswered: CANCEL, which ends every early dialog
  // of the INVITE.
  void end() override;

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
  ClientInviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite);
  void send();
  void dispatch(const sofia::Event& event) override;
  // The sessions of the INVITE's early dialogs (one per fork), oldest first.
  std::vector<ClientInviteSession*> earlyForks() const;
  // Hands a response of the INVITE to the early dialogs it concerns.
  void onInviteResponse(const sofia::Event& event);
  // The early dialog of the To-tag `tag`; a new one when the tag is new.
  ClientInviteSession& forkFor(const Data& tag);
  // onNewSession for the dialog's first response; false when the session
  // is gone afterwards.
  bool announce(const SipMessage& response);
  void onEarlyResponse(const SipMessage& response);
  // A 2xx on this dialog; the other early dialogs end.
  void onAnswered(const SipMessage& response);
  void connect(const SipMessage& response);
  // Another early dialog was answered.
  void onForkLost();
  // The INVITE's final failure ends this dialog; `reportFailure` on the one
  // dialog that tells the handler (onRedirected, onFailure) first.
  void onFailed(int status, const SipMessage& response, bool reportFailure);
  // A provisional response (re)starts the wait for the final one; when it
  // runs out the handler hears onStaleCallTimeout and the INVITE is
  // cancelled unless the handler ended it itself.
  void awaitFinalResponse();
  void onStaleCall();
  // For an INVITE a REFER asked for: the response as a sipfrag NOTIFY on
  // the REFER's subscription (a final one ends it).
  void notifyReferrer(const SipMessage& response);

  ServerSubscriptionHandle referSub_;
  bool announced_ = false;
  std::unique_ptr<Contents> earlyMedia_;
  dum::UsageTimer staleCall_;
};

class ServerInviteSession : public InviteSession {
 public:
  ServerInviteSessionHandle getHandle() { return ServerInviteSessionHandle(*this); }
  // An offer in our answer to an INVITE that came without SDP.
  void provideOffer(const Contents& offer, DialogUsageManager::EncryptionLevel level,
                    const Contents* alternative = nullptr, bool sendOfferAtAccept = false);
  void provideOffer(const Contents& offer) override;
  void provideAnswer(const Contents& answer) override;
  // 18x; `earlyFlag` sends the pending answer (or offer) with it.
  void provisional(int code = 180, bool earlyFlag = true);
  // The 2xx with the pending answer (or offer).
  void accept(int code = 200);
  void reject(int statusCode, WarningCategory* warning = nullptr) override;

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
  ServerInviteSession(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& invite);
  void respond(int code, const Contents* body);

  std::unique_ptr<Contents> pendingBody_;
};

}  // namespace resip
