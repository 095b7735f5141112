/*
 * Runs the SDP and media side of one call leg, joining a SIP session to a voice channel. Outgoing
 * calls write an offer and keep a copy for early media; incoming ones store the peer's offer,
 * check it and answer it. Once both SDPs are known, the pair goes to execution_, which drives the
 * voice channel and holds the resulting media state. The encryption level and whether signalling
 * runs over TLS decide together if keys are written or the call is refused. Ending the leg drops
 * the voice channel and engine but keeps the session, so later calls must cope with null media
 * pointers.
 */
#include "engine/media/sdp/sdp_channel.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/engine_assert.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact.h"
#include "engine/iengine.h"
#include "engine/media/sdp/sdp_execution.h"
#include "engine/media/sdp/sdp_media.h"
#include "engine/media/sdp/voice_channel_media_target.h"
#include "engine/media/sdp_direction.h"
#include "engine/media/sdp_streams.h"
#include "engine/media/voice_channel/sdp_crypto.h"
#include "engine/media/voice_channel/voice_channel.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/sip/iua_services.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/user_profile.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "resip/warning_category.h"
#include "sip_manager/session.h"
#include "sip_manager/session_factory.h"
#include "sip_manager/sip_vocabulary.h"

// Both pointers are set at construction and become null in ReleaseMedia, so these checks concern
// calls that arrive after the leg has ended.
#define SDP_REQUIRE_ENGINE() EngineAssertMsg(voiceEngine_, "Attempt to access a NULL voiceEngine_")
#define SDP_REQUIRE_CHANNEL() EngineAssertMsg(voiceChannel_, "Attempt to access a NULL voiceChannel_")

namespace mdl {
namespace {

const auto& s_log = brisol::log_channel::sdpchannel;

bool IsTlsUri(const resip::Uri& uri) {
  // The scheme is compared as written, the transport value without regard to case:
  // "sip:a@b;transport=TLS" counts as TLS, and a sip URI without a transport parameter does not.
  if (uri.scheme() == "sips") return true;
  return uri.exists(resip::p_transport) && uri.param(resip::p_transport).isEqualNoCase("tls");
}

// The first value of an extension header, "" without one.
std::string FirstValue(const resip::SipMessage& message, const resip::ExtensionHeader& header) {
  // A header can be present with no values, and front() needs at least one. Callers see an absent
  // header and an empty one alike.
  if (!message.exists(header) || message.header(header).empty()) return std::string();
  return std::string(message.header(header).front().value().view());
}

// The transport of the top Via ("SIP/2.0/TLS host"), upper-case as written.
bool CameOverTls(const resip::SipMessage& request) {
  if (!request.exists(resip::h_Vias) || request.header(resip::h_Vias).empty()) return false;
  const std::string via(request.header(resip::h_Vias).front().value().view());
  // In "SIP/2.0/TLS host" the slashes are at 3 and 7, so the text from 8 on is compared. Without a
  // slash the inner find gives npos, npos + 1 wraps to 0, and the second search fails as well,
  // which ends in false.
  const auto slash = via.find('/', via.find('/') + 1);
  if (slash == std::string::npos) return false;
  return boost::istarts_with(via.substr(slash + 1), "TLS");
}

// Whether an offer in the call is answered with a new document rather than
// the one in force: our audio stream's profile is not the one the offer
// asks for now (an answer keeps the offer's), or the offer requires SRTP and
// ours carries no key.
bool NeedsFreshAnswer(const resip::SdpContents& current, const resip::SdpContents& offer) {
  const SdpMedium* ours = OwnAudioStream(&current);
  const SdpMedium* theirs = PlayedAudioStream(&offer);
  if (!ours || !theirs) return false;
  const RtpProfile asked = ProfileOf(*theirs);
  // A profile that is neither of the two known ones gives nothing to switch to, so the document in
  // force stays the basis of the answer.
  if (asked == RtpProfile::Other) return false;
  // Ours RTP/AVP against an offered RTP/SAVP gives true through the first test. With RTP/SAVP on
  // both sides only a missing crypto line of ours gives true.
  return ProfileOf(*ours) != asked || (asked == RtpProfile::Secure && !HasCryptoAttribute(*ours));
}

}  // namespace

// The other constructors all end up here, directly or through one another. Without a party the
// contact is built from the remote address alone.
SdpChannel::SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& remote,
                       const RemoteId* party, const RtpDirection& direction, const PreferedRTPEncryptionLevel& level)
    : account_(account),
      level_(level),
      direction_(direction),
      voiceEngine_(std::move(engine)),
      contact_(boost::make_shared<Contact>(party ? *party : RemoteId(remote, false))),
      target_(remote),
      execution_(std::make_unique<SdpExecution>(level)) {
  // Has to come before the next line, which calls the engine to create the voice channel.
  SDP_REQUIRE_ENGINE();
  voiceChannel_ = voiceEngine_->CreateChannel(account_.GetEngine()->GetLocalIp());
  // A leg that requires SRTP never lets its channel run in clear, whatever
  // an SDP says.
  voiceChannel_->RequireSrtp(level_ == PreferedRTPEncryptionLevel::Mandatory);
}

// Takes a session that already exists. secureSignalling_ is not worked out here but in
// UpdateFromMessage, so the INVITE must pass through there before RefusalReason is consulted at
// Mandatory.
SdpChannel::SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& remote,
                       boost::shared_ptr<Session> session, const RtpDirection& direction,
                       const PreferedRTPEncryptionLevel& level)
    : SdpChannel(account, std::move(engine), remote, nullptr, direction, level) {
  session_ = std::move(session);
}

SdpChannel::SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& target,
                       const ReplacedDialog* replaced, const RtpDirection& direction, const AnswerMode& mode,
                       const PreferedRTPEncryptionLevel& level, const RemoteId* party)
    : SdpChannel(account, std::move(engine), target, party, direction, level) {
  answerMode_ = mode;
  if (replaced) replaced_ = *replaced;
  // With an outbound proxy the request goes to the proxy first, so the proxy's URI decides whether
  // signalling is encrypted, even if the target says transport=tls. The target's URI counts when
  // there is no profile or no proxy.
  const auto profile = account_.GetUserProfile();
  secureSignalling_ = profile && profile->hasOutboundProxy() ? IsTlsUri(profile->getOutboundProxy())
                                                             : IsTlsUri(target.uri());
}

SdpChannel::SdpChannel(IUserAccount& account, std::shared_ptr<VoiceEngine> engine, const resip::NameAddr& target,
                       const RtpDirection& direction, const PreferedRTPEncryptionLevel& level)
    : SdpChannel(account, std::move(engine), target, static_cast<const ReplacedDialog*>(nullptr), direction,
                 AnswerModeNormal, level) {}

// Shares the account, engine, answer mode and level of the other leg, but not its session or
// offers; signalling security is worked out anew for the new target. The other leg must still hold
// its engine, which it gives up in End.
SdpChannel::SdpChannel(SdpChannel& other, const resip::NameAddr& target, const RtpDirection& direction)
    : SdpChannel(other.account_, other.voiceEngine_, target, static_cast<const ReplacedDialog*>(nullptr), direction,
                 other.answerMode_, other.level_) {}

SdpChannel::SdpChannel(SdpChannel& other, boost::shared_ptr<Session> session, const RemoteId& party,
                       const RtpDirection& direction)
    : SdpChannel(other.account_, other.voiceEngine_, party.GetNameAddr(), &party, direction, other.level_) {
  session_ = std::move(session);
  // This path skips the constructor that reads the target's URI, so the value is inherited from
  // the leg the session came through.
  secureSignalling_ = other.secureSignalling_;
}

SdpChannel::~SdpChannel() {
  BLOG_TRACE(s_log) << L"SdpChannel::~SdpChannel: ";
  // Frees the media but does not end the session; that takes End. After End this is the second run
  // of ReleaseMedia, with both media pointers already null.
  ReleaseMedia();
}

// --- outgoing set-up ---

boost::shared_ptr<Session> SdpChannel::CreateSession() {
  IEngine* engine = account_.GetEngine();
  IUAServices* agent = engine ? engine->GetUserAgent() : nullptr;
  SessionFactory* factory = agent ? agent->GetSessionFactory() : nullptr;
  // A missing engine, user agent or factory all lead here. The callers turn the null result into a
  // null session, and no call is placed.
  if (!factory) {
    BLOG_ERROR(s_log) << L"SdpChannel::Invite: no SIP user agent to place the call";
    return nullptr;
  }
  session_ = factory->CreateOutgoingSession(account_.GetUserProfile(), target_);
  return session_;
}

PreferedRTPEncryptionLevel SdpChannel::DocumentLevel() const {
  // Crypto lines carry the SRTP keys in readable form, so Prefer writes none over unencrypted
  // signalling: Prefer over TCP gives Off, over TLS Prefer. Mandatory is passed on unchanged,
  // because RefusalReason stops such a call instead.
  if (level_ == PreferedRTPEncryptionLevel::Prefer && !secureSignalling_) return PreferedRTPEncryptionLevel::Off;
  return level_;
}

PreferedRTPEncryptionLevel SdpChannel::AnswerLevel(const resip::SdpContents& offer) const {
  const PreferedRTPEncryptionLevel level = DocumentLevel();
  const SdpMedium* audio = PlayedAudioStream(&offer);
  // An RTP/SAVP stream is SRTP or nothing: answered in clear it has no
  // audio at all, refused no call. Its keys came over this signalling too.
  if (level == PreferedRTPEncryptionLevel::Off && level_ == PreferedRTPEncryptionLevel::Prefer && audio &&
      ProfileOf(*audio) == RtpProfile::Secure) {
    BLOG_WARNING(s_log) << L"SdpChannel: the peer requires SRTP (RTP/SAVP) over signalling that is not "
                           L"encrypted; our key is answered the way its key came";
    return PreferedRTPEncryptionLevel::Prefer;
  }
  return level;
}

// An empty result means the call may go ahead. Invite and InviteFromRefer test it before creating
// a session, IsMediaPossible before asking the engine, and Reject to explain itself.
std::string SdpChannel::RefusalReason() const {
  if (level_ == PreferedRTPEncryptionLevel::Mandatory && !secureSignalling_)
    return "SRTP is required, and the call's signalling is not encrypted (TLS), which its keys would travel in";
  // Judges the stored offer, so pendingOffer_ must still be set when this reason is wanted.
  const SdpMedium* offered = PlayedAudioStream(pendingOffer_.get());
  if (level_ == PreferedRTPEncryptionLevel::Off && offered && ProfileOf(*offered) == RtpProfile::Secure)
    return "The call's audio requires SRTP (RTP/SAVP), which is off here";
  return std::string();
}

boost::shared_ptr<Session> SdpChannel::Invite() {
  // Tested before CreateSession, so a refused call leaves no session behind.
  if (const auto reason = RefusalReason(); !reason.empty()) {
    BLOG_WARNING(s_log) << L"SdpChannel::Invite: call not placed: " << brisol::Utf8ToWide(reason);
    return nullptr;
  }
  if (!CreateSession()) return nullptr;
  const auto offer = CreateInitialLocalSdp(DocumentLevel(), direction_);
  // The answer mode is passed on only for a plain INVITE; a call that replaces a dialog goes out
  // without it.
  if (replaced_)
    session_->InviteWithReplaces(offer, &replaced_->dialog, replaced_->dialog.earlyOnly);
  else
    session_->Invite(offer, answerMode_);
  return session_;
}

boost::shared_ptr<Session> SdpChannel::InviteFromRefer(const resip::SipMessage& refer,
                                                       resip::ServerSubscriptionHandle sub) {
  if (const auto reason = RefusalReason(); !reason.empty()) {
    BLOG_WARNING(s_log) << L"SdpChannel::InviteFromRefer: call not placed: " << brisol::Utf8ToWide(reason);
    return nullptr;
  }
  if (!CreateSession()) return nullptr;
  // The subscription handle goes to the session along with the REFER. Neither replaced_ nor
  // answerMode_ plays a part on this path.
  session_->InviteFromRefer(refer, CreateInitialLocalSdp(DocumentLevel(), direction_), sub);
  return session_;
}

resip::SdpContents SdpChannel::CreateInitialLocalSdp(PreferedRTPEncryptionLevel level, RtpDirection direction) {
  SDP_REQUIRE_CHANNEL();
  // The null remote document marks this as an offer; the answering paths pass the peer's offer
  // there.
  auto offer = voiceChannel_->CreateLocalSdp(level, direction, nullptr);
  // Early media pair the peer's early answer with this very offer: its own
  // keys, not a second set the peer never saw (it would encrypt with ours
  // and we could not decrypt it).
  initialLocalSdp_ = std::make_unique<resip::SdpContents>(offer);
  // Only the stored copy becomes sendrecv. An offer asked for as recvonly is still sent as
  // recvonly, while early media is executed as sendrecv.
  SetAudioDirection(*initialLocalSdp_, SendRecv, nullptr);
  return offer;
}

// --- incoming set-up ---

void SdpChannel::SetRemoteOffer(const resip::SdpContents& offer) {
  // Keeps a copy and answers nothing yet: IsMediaPossible, RefusalReason and Answer read it later.
  pendingOffer_ = std::make_unique<resip::SdpContents>(offer);
}

bool SdpChannel::IsMediaPossible() const {
  SDP_REQUIRE_ENGINE();
  EngineAssertMsg(pendingOffer_, "IsMediaPossible without a remote offer");
  return IsMediaPossible(*pendingOffer_);
}

bool SdpChannel::IsMediaPossible(const resip::SdpContents& sdp) const {
  SDP_REQUIRE_ENGINE();
  // RefusalReason looks at pendingOffer_ and not at the sdp argument; the calls made here pass the
  // pending offer itself, so both tests judge the same document.
  if (!RefusalReason().empty()) return false;
  return voiceEngine_->IsMediaPossible(sdp, level_);
}

// True means the peer's offer was answered and the SDP pair handed to execution. False covers a
// missing channel or session, but also a call accepted with our own offer.
bool SdpChannel::Answer() {
  if (!voiceChannel_ || !session_) return false;
  if (pendingOffer_) {
    session_->ProvideAnswer(voiceChannel_->CreateLocalSdp(AnswerLevel(*pendingOffer_), direction_, pendingOffer_.get()));
    session_->Accept();
    // Reads both SDPs back from the invite session, so it has to follow ProvideAnswer, which
    // supplies our half.
    ExecuteCurrentSdps();
    pendingOffer_.reset();
    return true;
  }
  // The INVITE brought no offer, so ours goes out with the acceptance and the peer's answer
  // follows in its ACK. There is no pair to execute until then, hence the false.
  session_->ProvideOffer(voiceChannel_->CreateLocalSdp(DocumentLevel(), direction_, nullptr));
  session_->Accept();
  return false;
}

// --- offer/answer in the call ---

bool SdpChannel::OnRemoteOffer(const resip::SdpContents& offer) {
  // Stored before the check below, because RefusalReason reads the member.
  pendingOffer_ = std::make_unique<resip::SdpContents>(offer);
  SDP_REQUIRE_ENGINE();
  const bool possible = IsMediaPossible(*pendingOffer_);
  if (session_) {
    if (possible) {
      const resip::SdpContents& current = session_->GetLocalSdp();
      resip::SdpContents answer;
      if (NeedsFreshAnswer(current, *pendingOffer_) && voiceChannel_) {
        // The offer's audio changed between RTP/AVP and RTP/SAVP: the answer
        // takes its profile, with keys of ours where it needs them, under the
        // origin of the dialog.
        answer = voiceChannel_->CreateLocalSdp(AnswerLevel(*pendingOffer_), direction_, pendingOffer_.get());
        answer.session().origin() = current.session().origin();
      } else {
        answer = GenerateNewSdpFromLocalSdpWithDirection(current, direction_, pendingOffer_.get());
      }
      // Both branches start from the origin in force. The peer recognises a changed document by
      // the same session in the origin with a higher version.
      RaiseOriginVersion(answer);
      session_->ProvideAnswer(answer);
      ExecuteCurrentSdps();
    } else {
      // 488 turns down the new offer, not the call: after a refused re-INVITE the session goes on
      // with the SDP agreed before.
      session_->Reject(488);
    }
  }
  // Dropped whether accepted or not, so that a later RefusalReason does not judge an offer already
  // dealt with.
  pendingOffer_.reset();
  return possible;
}

void SdpChannel::ProvideLocalOffer() {
  if (!voiceChannel_ || !session_) return;
  // Offers sendrecv whatever direction_ holds, and leaves direction_ as it is. The document is
  // built anew by the voice channel, not derived from the local SDP as hold offers are.
  session_->ProvideOffer(voiceChannel_->CreateLocalSdp(DocumentLevel(), SendRecv, nullptr));
}

void SdpChannel::ProvideAnswer(const resip::SdpContents& answer) {
  if (session_) session_->ProvideAnswer(answer);
}

void SdpChannel::RequestOffer() {
  if (session_) session_->RequestOffer();
}

void SdpChannel::Reject(int code) {
  if (!session_) return;
  // Must run while the refused offer is still pending; otherwise the RTP/SAVP reason is lost and
  // the rejection carries no warning.
  const std::string reason = RefusalReason();
  if (reason.empty()) {
    session_->Reject(code);
    return;
  }
  // The caller learns why a call it could have had in clear was refused.
  resip::WarningCategory warning;
  // 399 is SIP's code for a miscellaneous warning, whose text is meant for a person to read.
  warning.code() = 399;
  warning.hostname() = resip::Data(account_.GetEngine()->GetLocalIp());
  warning.text() = resip::Data(reason);
  session_->Reject(code, &warning);
}

// --- hold and direction ---

void SdpChannel::ProvideHoldOffer(resip::SdpContents document, bool hold) {
  const RtpDirection direction = hold ? Inactive : SendRecv;
  // Callers that offer a different document must put the current origin in it first, as the
  // version is raised from whatever origin it carries.
  RaiseOriginVersion(document);
  SetAudioDirection(document, direction, nullptr);
  if (session_) session_->ProvideOffer(document);
  // OnRemoteOffer answers with direction_, so a held call stays inactive when the peer sends an
  // offer of its own in the meantime.
  direction_ = direction;
}

void SdpChannel::DoHold() {
  SDP_REQUIRE_ENGINE();
  if (!session_) return;
  ProvideHoldOffer(voiceEngine_->GenerateNewSdpFromLocalSdp(session_->GetLocalSdp(), nullptr), true);
}

void SdpChannel::DoUnhold() {
  SDP_REQUIRE_ENGINE();
  if (!session_) return;
  ProvideHoldOffer(voiceEngine_->GenerateNewSdpFromLocalSdp(session_->GetLocalSdp(), nullptr), false);
}

void SdpChannel::DoUnholdWithSdp(const resip::SdpContents& saved) {
  SDP_REQUIRE_ENGINE();
  if (!session_) return;
  auto document = voiceEngine_->GenerateNewSdpFromLocalSdp(saved, nullptr);
  // The saved document's origin may be older than what the peer last saw. If it was saved at
  // version 2 and version 4 is in force, the offer has to go above 4, not above 2.
  document.session().origin() = session_->GetLocalSdp().session().origin();
  ProvideHoldOffer(document, false);
}

void SdpChannel::DoMohHold(resip::SdpContents musicSdp) {
  if (!session_) return;
  const auto& current = session_->GetLocalSdp().session();
  // With the origin and name of the running session, the peer takes the music's document as a
  // change to this call and not as another session.
  musicSdp.session().origin() = current.origin();
  musicSdp.session().name() = current.name();
  // Passes false because an inactive stream would carry no music: the document goes out as
  // sendrecv, and direction_ becomes SendRecv.
  ProvideHoldOffer(musicSdp, false);
}

void SdpChannel::ChangeDirection(RtpDirection direction) {
  // Recorded even without a session, so documents written later follow it.
  direction_ = direction;
  if (!session_) return;
  const resip::SdpContents local = session_->GetLocalSdp();
  const resip::SdpContents remote = session_->GetRemoteSdp();
  // Nothing is sent to the peer here. The pair in force is executed again with our side's
  // direction changed, which is also why the origin version is not raised.
  ExecuteSdps(GenerateNewSdpFromLocalSdpWithDirection(local, direction, &remote), &remote);
}

bool SdpChannel::IsOnHold() const {
  if (!session_) return false;
  // Before the first offer/answer there is no medium: not on hold. An answer
  // may begin with the offer's video, rejected: our audio decides.
  const auto* audio = OwnAudioStream(&session_->GetLocalSdp());
  // These are the two directions in which we send nothing; sendonly and sendrecv do not count as
  // hold.
  return audio && (audio->exists("recvonly") || audio->exists("inactive"));
}

void SdpChannel::SuspendMedia() {
  // Acts on the voice channel alone: unlike DoHold it sends no offer and leaves direction_
  // unchanged, so IsOnHold does not reflect it.
  if (voiceChannel_) voiceChannel_->Hold();
}

void SdpChannel::ResumeMedia() {
  if (voiceChannel_) voiceChannel_->Unhold();
}

// --- execution ---

bool SdpChannel::ExecuteSdps(const resip::SdpContents& local, const resip::SdpContents* remote) {
  SDP_REQUIRE_ENGINE();
  if (!voiceChannel_) return false;
  // The adapter is built for this one execution; what must last from one SDP pair to the next is
  // kept in execution_.
  VoiceChannelMediaTarget target(*voiceEngine_, *voiceChannel_);
  return execution_->Execute(target, local, remote);
}

bool SdpChannel::ExecuteInviteSessionSdps(const resip::InviteSession& session) {
  return ExecuteSdps(session.getLocalSdp(), &session.getRemoteSdp());
}

bool SdpChannel::ExecuteCurrentSdps() {
  const resip::InviteSession* session = session_ ? session_->GetInviteSession() : nullptr;
  // Without an invite session there are no SDPs to read, so nothing is executed.
  if (!session) return false;
  return ExecuteInviteSessionSdps(*session);
}

bool SdpChannel::ExecuteEarlyMediaSdps(const resip::ClientInviteSession& session) {
  // Outside the early state our SDP is executed with no remote one.
  if (!session.isEarly()) return ExecuteSdps(session.getLocalSdp(), nullptr);
  // The cast gives null when there is no early body or it is not SDP; execution then runs without
  // a remote document.
  const auto* early = dynamic_cast<const resip::SdpContents*>(session.getEarlyMedia());
  return ExecuteSdps(initialLocalSdp_ ? *initialLocalSdp_ : session.getLocalSdp(), early);
}

bool SdpChannel::ExecuteEarlyMediaUpdateSdps(const resip::ClientInviteSession& session) {
  BLOG_TRACE(s_log) << L"SdpChannel::ExecuteUpdateEarlySdps";
  if (!session.hasRemoteSdp()) {
    BLOG_TRACE(s_log) << L"Early media doesn't have remote SDP";
    return false;
  }
  // After an update the session's own local SDP counts, not initialLocalSdp_, which belongs to the
  // first offer.
  return ExecuteSdps(session.getLocalSdp(), &session.getRemoteSdp());
}

resip::SdpContents SdpChannel::GenerateNewSdpFromLocalSdpWithDirection(resip::SdpContents local,
                                                                       RtpDirection direction,
                                                                       const resip::SdpContents* remote) const {
  SDP_REQUIRE_ENGINE();
  // Leaves the origin version alone. Code that sends the result raises it, as OnRemoteOffer does,
  // while ChangeDirection only executes it locally.
  auto document = voiceEngine_->GenerateNewSdpFromLocalSdp(std::move(local), remote);
  SetAudioDirection(document, direction, remote);
  return document;
}

// --- media ---

void SdpChannel::StartPlayout() {
  // The voice channel is null once the leg has ended, so late media requests here and below do
  // nothing.
  if (voiceChannel_) voiceChannel_->StartPlayout();
}
void SdpChannel::StopPlayout() {
  if (voiceChannel_) voiceChannel_->StopPlayout();
}
void SdpChannel::StartSend() {
  if (voiceChannel_) voiceChannel_->StartSend();
}
void SdpChannel::StopSend() {
  if (voiceChannel_) voiceChannel_->StopSend();
}
void SdpChannel::PlayFileLocally(const std::wstring& fileName) {
  if (voiceChannel_) voiceChannel_->PlayFileLocally(fileName);
}
void SdpChannel::PlayAlertSound(const std::wstring& fileName) {
  if (voiceChannel_) voiceChannel_->PlayFileOnce(fileName);
}
void SdpChannel::StopPlayingFile() {
  if (voiceChannel_) voiceChannel_->StopPlayingFile();
}

void SdpChannel::SetMute(bool mute) {
  if (!voiceChannel_) return;
  voiceChannel_->SetInputMute(mute);
  // Set after the channel has taken the change, so muted_ keeps its former value when the channel
  // is gone.
  muted_ = mute;
}

bool SdpChannel::SendDtmf(int event) {
  if (!voiceChannel_) return false;
  // Negotiated telephone events come first, then the session if the peer announced support for
  // that, then the voice channel with the flag false. Once infoDtmf_ is set, a missing session
  // gives false and does not fall through to the last way.
  if (execution_->MediaStarted() && execution_->TelephoneEvent()) return voiceChannel_->SendDTMF(event, true);
  if (infoDtmf_) return session_ && session_->SendDtmf(event);
  return voiceChannel_->SendDTMF(event, false);
}

SdpChannel::RtpPacketSignal::Connection SdpChannel::ConnectOnRTPPacket(const RtpPacketSignal::Slot& slot) {
  SDP_REQUIRE_CHANNEL();
  return voiceChannel_->ConnectOnRTPPacket(slot);
}

SdpChannel::EncryptionSignal::Connection SdpChannel::ConnectOnEncryptionLevelChanged(
    const EncryptionSignal::Slot& slot) {
  // The signal belongs to execution_, not to the voice channel, so connecting still works after
  // the media has been released.
  return execution_->ConnectOnEncryptionLevelChanged(slot);
}

RTPEncryptionLevel SdpChannel::GetEncryptionLevel() const { return execution_->EncryptionInForce(); }
bool SdpChannel::IsMediaStarted() const { return execution_->MediaStarted(); }
bool SdpChannel::HasTelephoneEvent() const { return execution_->TelephoneEvent(); }

// --- session ---

void SdpChannel::Refer(const resip::NameAddr& target) {
  if (session_) session_->Refer(target);
}

void SdpChannel::ReferWithReplaces(const boost::shared_ptr<Session>& other) {
  if (session_) session_->ReferWithReplaces(other);
}

void SdpChannel::Provisional(int code) {
  if (session_) session_->Provisional(code);
}

void SdpChannel::End() {
  // Media stops before the session is told to end. session_ itself is kept, so the call
  // identifiers can still be read afterwards.
  ReleaseMedia();
  if (session_) session_->End();
}

void SdpChannel::ReleaseMedia() {
  // The channel goes before the engine that created it. The external codec goes last, because the
  // media side was given raw pointers to its encoder and decoder.
  voiceChannel_.reset();
  voiceEngine_.reset();
  execution_->ReleaseExternalCodec();
}

// --- accessors ---

std::wstring SdpChannel::GetCallId() const {
  if (!session_) return std::wstring();
  return brisol::Widen(std::string(session_->GetDialogSetId().getCallId().view()));
}

std::wstring SdpChannel::GetCTICallId() const {
  if (!session_) return std::wstring();
  return brisol::Widen(session_->GetCtiCallId());
}

const resip::SdpContents& SdpChannel::GetLocalSdp() const {
  // Returns a reference, either into the session or to the library's shared empty document; a
  // caller that needs it beyond the session's life must copy it.
  return session_ ? session_->GetLocalSdp() : resip::SdpContents::Empty;
}

std::wstring SdpChannel::GetSubject() const {
  if (!replaced_) return std::wstring();
  const auto found = replaced_->properties.find(L"subject");
  return found == replaced_->properties.end() ? std::wstring() : found->second;
}

bool SdpChannel::GetReplacedPartyInfo(RemoteId& party, std::map<std::wstring, std::wstring>& properties) const {
  // On false both output arguments are left untouched.
  if (!replaced_) return false;
  party = replaced_->party;
  properties = replaced_->properties;
  return true;
}

bool SdpChannel::IsCampOn() const {
  // The property's presence is enough, whatever its value. Otherwise the last service header
  // received decides.
  if (replaced_ && replaced_->properties.count(L"x-camp-on-duration")) return true;
  return serviceHeaderSeen_ && campOn_;
}

void SdpChannel::UpdateFromMessage(const resip::SipMessage& message) {
  const std::string dtmf = FirstValue(message, h_XBrisolDtmf);
  // Worked out anew for each message: one without the header turns infoDtmf_ off again. The
  // service header below differs, as its absence leaves campOn_ unchanged.
  infoDtmf_ = dtmf == "OOB-Supported" || dtmf == "OOB-Required";
  infoDtmfMode_ = dtmf == "OOB-Required" ? 1 : 0;
  if (message.exists(h_XBrisolService)) {
    campOn_ = FirstValue(message, h_XBrisolService) == "camp-on";
    serviceHeaderSeen_ = true;
  }
  // The top Via of a received request names the transport of its last hop. Responses and other
  // methods leave the value alone, while a later INVITE in the call replaces it.
  if (message.isRequest() && message.method() == resip::INVITE) secureSignalling_ = CameOverTls(message);
}

}  // namespace mdl
