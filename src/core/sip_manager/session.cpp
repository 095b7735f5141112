#include "sip_manager/session.h"

#include <stdexcept>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/uuid.h"
#include "resip/dum/app_dialog_set.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/handle_exception.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/usage_use_exception.h"
#include "resip/dum/user_profile.h"
#include "resip/parse_exception.h"
#include "resip/plain_contents.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "sip_manager/info_transaction_handle.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/sip_vocabulary.h"
#include "sip_manager/utils/diversion_name_addr.h"

namespace mdl {

namespace {

const char kRecordOn[] = "Record: on";
const char kRecordOff[] = "Record: off";
const resip::ExtensionHeader h_RecordHeader("Record");

// The first Contact of a message, when it has one that reads.
bool SessionFirstContact(const resip::SipMessage& msg, resip::NameAddr& contact) {
  try {
    if (!msg.exists(resip::h_Contacts) || msg.header(resip::h_Contacts).empty()) return false;
    contact = msg.header(resip::h_Contacts).front();
    return true;
  } catch (const resip::ParseException& e) {
    BLOG_WARNING(brisol::log_channel::session) << L"Session: unreadable Contact: " << brisol::Utf8ToWide(e.what());
    return false;
  }
}

std::string SessionFirstValue(const resip::SipMessage& msg, const resip::ExtensionHeader& header) {
  if (!msg.exists(header) || msg.header(header).empty()) return std::string();
  return msg.header(header).front().value().str();
}

bool SessionHasUnsupported(const resip::SipMessage& msg) { return msg.exists(resip::h_Unsupporteds); }

}  // namespace

Session::Session(resip::DialogUsageManager& dum, resip::SharedPtr<resip::UserProfile> profile,
                 const resip::NameAddr& target)
    : remoteParty_(target), dum_(dum), profile_(std::move(profile)) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::Session: New outgoing session created";
  sessionId_ = brisol::WideToUtf8(GenerateUuid());
}

Session::Session(resip::DialogUsageManager& dum, resip::SharedPtr<resip::UserProfile> profile,
                 resip::ServerInviteSessionHandle server, const resip::SipMessage& invite)
    : serverSession_(server), dum_(dum), profile_(std::move(profile)), incoming_(true) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::Session: New incoming session created";
  // Each header on its own: one that does not read costs only its value.
  try {
    remoteParty_ = invite.header(resip::h_From);
  } catch (const resip::ParseException& e) {
    BLOG_WARNING(brisol::log_channel::session) << L"Session::Session: unreadable From: " << brisol::Utf8ToWide(e.what());
  }
  if (SessionFirstContact(invite, remoteTarget_)) remoteTarget_.displayName() = remoteParty_.displayName();
  try {
    StoreUnsupported(invite);
    originalTargetUser_ = SessionFirstValue(invite, h_XBrisolOriginalTargetUser);
    sessionId_ = SessionFirstValue(invite, h_XBrisolSessionId);
    ctiCallId_ = SessionFirstValue(invite, h_XBrisolCtiCallId);
    if (invite.exists(resip::h_ReferredBy) && invite.header(resip::h_ReferredBy).exists(p_orgCid)) {
      referredByOrgCid_ = brisol::Utf8ToWide(invite.header(resip::h_ReferredBy).param(p_orgCid).str());
    }
    if (invite.exists(resip::h_Diversions) && !invite.header(resip::h_Diversions).empty()) {
      diversionReason_ = L"unknown";
      firstDiversion_ = invite.header(resip::h_Diversions).front();
      for (const resip::NameAddr& diversion : invite.header(resip::h_Diversions)) {
        const resip::Data reason = DiversionNameAddr(diversion).GetReason();
        if (!reason.empty() && diversionReason_ == L"unknown") diversionReason_ = brisol::Utf8ToWide(reason.str());
        diversions_.push_back(diversion);
      }
    }
  } catch (const resip::ParseException& e) {
    BLOG_WARNING(brisol::log_channel::session) << L"Session::Session: unreadable header: " << brisol::Utf8ToWide(e.what());
  }
}

Session::~Session() {
  try {
    // An incoming call nobody took must not ring on at the caller's.
    if (serverSession_.isValid() && !serverSession_->isAccepted() && !serverSession_->isTerminated()) {
      BLOG_INFO(brisol::log_channel::session) << L"Session::~Session: rejecting an incoming call nobody took";
      serverSession_->reject(480);
    }
    End();
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::session) << L"Session::~Session: " << brisol::Utf8ToWide(e.what());
  }
}

void Session::SetAppDialogSet(std::unique_ptr<InviteAppDialogSet> dialogSet) {
  dialogSet_ = dialogSet->getHandle();
  unsentDialogSet_ = std::move(dialogSet);
}

void Session::SetAppDialogSet(InviteAppDialogSet& dialogSet) { dialogSet_ = dialogSet.getHandle(); }

void Session::StoreUnsupported(const resip::SipMessage& msg) {
  if (msg.exists(resip::h_Unsupporteds)) peerUnsupported_ = msg.header(resip::h_Unsupporteds);
}

// --- callbacks ---

void Session::OnNewSession(resip::ClientInviteSessionHandle h, OfferAnswerType oat, const resip::SipMessage& msg) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnNewSession, cis id=" << h.getId();
  earlyDialogs_[h.getId()] = h;
  StoreUnsupported(msg);
  if (endRequested_) {
    End();
  } else {
    SigNewSession(oat, msg);
  }
  if (ctiCallId_.empty()) ctiCallId_ = SessionFirstValue(msg, h_XBrisolCtiCallId);
}

void Session::OnProvisional(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnProvisional, cis id=" << h.getId();
  if (endRequested_) {
    End();
    return;
  }
  BLOG_TRACE(brisol::log_channel::session) << L"OnProvisional called, cis id=" << h.getId();
  SigProvisional(msg);
}

void Session::OnTrying(const resip::SipMessage& msg) {
  if (endRequested_) {
    End();
    return;
  }
  SigTrying(msg);
}

void Session::OnEarlyMedia(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg,
                           const resip::SdpContents& sdp) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnEarlyMedia, cis id=" << h.getId();
  SigEarlyMedia(h, msg, sdp);
}

void Session::OnOutgoingConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnOutgoingConnected, cis id=" << h.getId()
                                           << L". hasUnsupported: " << SessionHasUnsupported(msg);
  if (connectedClient_.isValid() && resip::InviteSessionHandle(h) != connectedClient_) {
    // Another fork answered first: this dialog goes.
    if (h.isValid()) h->end();
  } else {
    connectedClient_ = h;
    remoteTarget_ = resip::NameAddr();
    if (SessionFirstContact(msg, remoteTarget_)) {
      try {
        remoteTarget_.displayName() = msg.header(resip::h_To).displayName();
      } catch (const resip::ParseException&) {
      }
    }
    StoreUnsupported(msg);
  }
  if (ctiCallId_.empty()) ctiCallId_ = SessionFirstValue(msg, h_XBrisolCtiCallId);
  const bool noSdp = msg.isResponse() && msg.method() == resip::INVITE && msg.getRawBody().empty();
  if (noSdp && !earlyDialogs_.empty()) {
    // The SDP exchanged in the early dialog is the final one.
    BLOG_TRACE(brisol::log_channel::session) << L"Calling onEarlyMediaUpdate";
    SigEarlyMediaUpdate(h);
  }
  earlyDialogs_.clear();
  if (endRequested_) {
    End();
  } else {
    SigOutgoingConnected(msg);
  }
}

void Session::OnIncomingConnected(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnIncomingConnected, cis id=" << h.getId()
                                           << L". hasUnsupported: " << SessionHasUnsupported(msg);
  StoreUnsupported(msg);
  SigIncomingConnected(msg);
}

void Session::OnOffer(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnOffer. is id=" << h.getId();
  SigOffer(msg, sdp);
}

void Session::OnAnswer(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents& sdp) {
  SigAnswer(h, msg, sdp);
}

void Session::OnRemoteSdpChanged(resip::InviteSessionHandle h, const resip::SipMessage& msg,
                                 const resip::SdpContents& sdp) {
  SigRemoteSdpChanged(h, msg, sdp);
}

void Session::OnOfferRequired(resip::InviteSessionHandle, const resip::SipMessage& msg) { SigOfferRequired(msg); }

void Session::OnOfferRejected(resip::InviteSessionHandle, const resip::SipMessage* msg) { SigOfferRejected(msg); }

void Session::OnUpdateWithNoContent(resip::InviteSessionHandle, const resip::SipMessage& msg) {
  SigUpdateWithNoContent(msg);
}

void Session::OnInfo(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  if (h.isValid()) h->acceptNIT(200);
  SigInfo(msg);
}

boost::shared_ptr<InfoTransactionHandle> Session::TakeInfoInFlight() {
  if (infosInFlight_.empty()) return nullptr;
  const boost::weak_ptr<InfoTransactionHandle> entry = infosInFlight_.front();
  infosInFlight_.pop_front();
  return entry.lock();
}

void Session::OnInfoSuccess(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  const int cseq = static_cast<int>(msg.header(resip::h_CSeq).sequence());
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnInfoSuccess, cis id=" << h.getId() << L". CSeq=" << cseq;
  const boost::shared_ptr<InfoTransactionHandle> handle = TakeInfoInFlight();
  if (!handle) {
    BLOG_TRACE(brisol::log_channel::session) << L"Session::OnInfoSuccess:  Didnt find handler for this cseq: " << cseq;
    return;
  }
  handle->FireResult(InfoTransactionHandle::Succeeded, -1);
}

void Session::OnInfoFailure(resip::InviteSessionHandle h, const resip::SipMessage& msg) {
  int cseq = 0;
  try {
    cseq = static_cast<int>(msg.header(resip::h_CSeq).sequence());
  } catch (const resip::ParseException&) {
  }
  int status = 0;
  if (msg.isResponse()) {
    status = msg.header(resip::h_StatusLine).responseCode();
    BLOG_TRACE(brisol::log_channel::session) << L"Session::OnInfoFailure, cis id=" << h.getId() << L". CSeq=" << cseq
                                             << L" status: " << status;
  } else {
    BLOG_TRACE(brisol::log_channel::session) << L"Session::OnInfoFailure, cis id=" << h.getId() << L". CSeq=" << cseq;
  }
  const boost::shared_ptr<InfoTransactionHandle> handle = TakeInfoInFlight();
  if (!handle) {
    BLOG_TRACE(brisol::log_channel::session) << L"Session::OnInfoFailure:  Didnt find handler for this cseq: " << cseq;
    return;
  }
  handle->FireResult(InfoTransactionHandle::Failed, status);
}

void Session::OnFailure(resip::ClientInviteSessionHandle, const resip::SipMessage& msg) {
  earlyDialogs_.clear();
  SigFailure(msg);
}

void Session::OnTerminated(resip::InviteSessionHandle h, TerminatedReason reason, const resip::SipMessage* msg) {
  earlyDialogs_.erase(h.getId());
  for (auto it = earlyDialogs_.begin(); it != earlyDialogs_.end();) {
    it = it->second.isValid() ? std::next(it) : earlyDialogs_.erase(it);
  }
  // A fork that lost to the answered dialog: the call goes on.
  if (connectedClient_.isValid() && h != connectedClient_) return;
  // Other forks of the unanswered INVITE are still up: the call ends with
  // the last of them.
  if (!connectedClient_.isValid() && !serverSession_.isValid() && !earlyDialogs_.empty()) return;
  earlyDialogs_.clear();
  if (terminated_) return;
  terminated_ = true;
  SigTerminated(reason, msg);
}

void Session::OnRefer(resip::InviteSessionHandle, resip::ServerSubscriptionHandle sub, const resip::SipMessage& msg) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnRefer: hasUnsupported: " << SessionHasUnsupported(msg);
  StoreUnsupported(msg);
  SigRefer(sub, msg);
}

void Session::OnReferAccepted(resip::InviteSessionHandle, resip::ClientSubscriptionHandle,
                              const resip::SipMessage& msg) {
  SigReferAccepted(msg);
}

void Session::OnReferRejected(resip::InviteSessionHandle, const resip::SipMessage& msg) { SigReferRejected(msg); }

void Session::OnReplaced(boost::shared_ptr<Session> newSession, const resip::SipMessage& invite, bool isJoin) {
  BLOG_TRACE(brisol::log_channel::session) << L"Session::OnReplaced: hasUnsupported: " << SessionHasUnsupported(invite);
  StoreUnsupported(invite);
  SigReplaced(std::move(newSession), invite, isJoin);
}

void Session::OnHoldNotify(resip::InviteSessionHandle, const resip::SipMessage& msg) { SigHoldNotify(msg); }

void Session::OnTalkNotify(resip::InviteSessionHandle, const resip::SipMessage& msg) { SigTalkNotify(msg); }

void Session::OnReadyToSend(resip::InviteSessionHandle, resip::SipMessage& msg) {
  DecorateMessage(msg);
  SigReadyToSend(msg);
  if (msg.isRequest() && msg.header(resip::h_RequestLine).method() == resip::INFO) CaptureRecordingRequest(msg);
}

void Session::onRedirected(resip::ClientInviteSessionHandle, const resip::SipMessage& msg) {
  resip::NameAddr contact;
  const bool has = SessionFirstContact(msg, contact);
  BLOG_TRACE(brisol::log_channel::session) << L"Session::onRedirected, contact="
                                           << brisol::Utf8ToWide(has ? resip::Data::from(contact.uri()).str() : "");
}

void Session::OnReferSubscriptionNew(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify) {
  SigReferSubscriptionNew(h, notify);
}

void Session::OnReferSubscriptionTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg) {
  SigReferSubscriptionTerminated(h, msg);
}

void Session::OnReferNotify(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) {
  SigReferNotify(h, notify, outOfOrder);
}

void Session::SetReferBody(const resip::Contents* body) { referBody_ = body ? body->clone() : nullptr; }

// --- operations ---

resip::InviteSession* Session::GetInviteSession() const {
  if (serverSession_.isValid()) return serverSession_.get();
  if (connectedClient_.isValid()) return connectedClient_.get();
  for (const auto& [id, early] : earlyDialogs_) {
    if (early.isValid()) return early.get();
  }
  return nullptr;
}

namespace {

resip::InviteSession& CurrentInviteSession(resip::InviteSession* session) {
  if (!session) throw resip::HandleException(__FILE__, __LINE__);
  return *session;
}

}  // namespace

void Session::ProvideOffer(const resip::SdpContents& offer) {
  if (serverSession_.isValid()) {
    serverSession_->provideOffer(offer, resip::DialogUsageManager::None, nullptr, false);
    return;
  }
  CurrentInviteSession(GetInviteSession()).provideOffer(offer);
}

void Session::ProvideAnswer(const resip::SdpContents& answer) { CurrentInviteSession(GetInviteSession()).provideAnswer(answer); }

void Session::RequestOffer() { CurrentInviteSession(GetInviteSession()).requestOffer(); }

void Session::Accept() { serverSession_->accept(200); }

void Session::Provisional(int code) { serverSession_->provisional(code, true); }

void Session::Reject(int code, resip::WarningCategory* warning) {
  if (resip::InviteSession* session = GetInviteSession()) session->reject(code, warning);
}

void Session::End() {
  if (serverSession_.isValid()) {
    resip::ServerInviteSession& server = *serverSession_;
    if (server.isConnected()) {
      server.end();
    } else if (!server.isAccepted() || server.isTerminated()) {
      // Ringing: the owner rejects it.
    } else if (dialogSet_.isValid()) {
      dialogSet_->end();
    }
    return;
  }
  if (connectedClient_.isValid()) {
    if (connectedClient_->isConnected()) connectedClient_->end();
    return;
  }
  endRequested_ = true;
  if (dialogSet_.isValid() && !unsentDialogSet_) dialogSet_->end();
}

const resip::SdpContents& Session::GetLocalSdp() const {
  const resip::InviteSession* session = GetInviteSession();
  return session ? session->getLocalSdp() : resip::SdpContents::Empty;
}

const resip::SdpContents& Session::GetRemoteSdp() const {
  const resip::InviteSession* session = GetInviteSession();
  return session ? session->getRemoteSdp() : resip::SdpContents::Empty;
}

resip::DialogSetId Session::GetDialogSetId() const {
  if (!dialogSet_.isValid()) return resip::DialogSetId();
  return dialogSet_->getDialogSetId();
}

int Session::GetRecordingSupport() const {
  for (const resip::Token& tag : peerUnsupported_) {
    if (tag.value() == "recording") return 2;
  }
  return PeerSupportsOptionTag("recording") ? 1 : 0;
}

bool Session::PeerSupportsOptionTag(const std::string& tag) const {
  const resip::InviteSession* session = GetInviteSession();
  if (!session) return false;
  for (const resip::Token& supported : session->getPeerSupportedOptionTags()) {
    if (supported.value() == tag.c_str()) return true;
  }
  return false;
}

// --- outgoing INVITEs ---

void Session::Send(resip::SharedPtr<resip::SipMessage> invite) {
  DecorateMessage(*invite);
  dum_.send(std::move(invite));
}

namespace {

std::unique_ptr<InviteAppDialogSet> TakeUnsentDialogSet(std::unique_ptr<InviteAppDialogSet>& unsent,
                                               const resip::AppDialogSetHandle& handle) {
  // Sent once: a second INVITE of the same session has no set to go with.
  if (!unsent) throw resip::HandleException(__FILE__, __LINE__);
  (void)handle;
  return std::move(unsent);
}

}  // namespace

void Session::Invite(const resip::SdpContents& offer, const AnswerMode& mode) {
  auto invite = dum_.makeInviteSession(remoteParty_, profile_, &offer, TakeUnsentDialogSet(unsentDialogSet_, dialogSet_));
  if (mode == AnswerModeAuto) {
    resip::GenericUri alert;
    alert.uri() = kAutoAnswerAlertInfoUri;
    alert.param(p_info) = kAlertAutoAnswer;
    alert.param(p_delay) = "0";
    invite->header(resip::h_AlertInfos).push_back(alert);
  }
  Send(std::move(invite));
}

void Session::InviteWithoutOffer() {
  Send(dum_.makeInviteSession(remoteParty_, profile_, nullptr, TakeUnsentDialogSet(unsentDialogSet_, dialogSet_)));
}

void Session::InviteWithReplaces(const resip::SdpContents& offer, const ReplaceDialogInfo* info, bool earlyOnly) {
  auto invite = dum_.makeInviteSession(remoteParty_, profile_, &offer, TakeUnsentDialogSet(unsentDialogSet_, dialogSet_));
  if (info) {
    resip::CallID replaces(resip::Data(info->callId));
    replaces.param(resip::p_fromTag) = resip::Data(info->fromTag);
    replaces.param(resip::p_toTag) = resip::Data(info->toTag);
    if (earlyOnly) replaces.param(resip::p_earlyOnly);
    invite->header(resip::h_Replaces) = replaces;
  }
  Send(std::move(invite));
}

void Session::InviteFromRefer(const resip::SipMessage& refer, const resip::SdpContents& offer,
                              resip::ServerSubscriptionHandle referSub) {
  auto invite = dum_.makeInviteSessionFromRefer(refer, profile_, referSub, &offer, resip::DialogUsageManager::None,
                                                nullptr, TakeUnsentDialogSet(unsentDialogSet_, dialogSet_));
  const resip::Uri& target = refer.header(resip::h_ReferTo).uri();
  if (target.hasEmbedded()) {
    const resip::SipMessage& embedded = target.embedded();
    if (embedded.exists(resip::h_Diversions)) invite->header(resip::h_Diversions) = embedded.header(resip::h_Diversions);
    if (embedded.exists(h_BrisolAcdSupport)) invite->header(h_BrisolAcdSupport) = embedded.header(h_BrisolAcdSupport);
    if (embedded.exists(h_XBrisolService)) invite->header(h_XBrisolService) = embedded.header(h_XBrisolService);
    if (embedded.exists(resip::h_HistoryInfos)) {
      invite->header(resip::h_HistoryInfos) = embedded.header(resip::h_HistoryInfos);
    }
  }
  // Referred-By is optional in a REFER (RFC 3892 only recommends it).
  if (refer.exists(resip::h_ReferredBy) && invite->exists(resip::h_ReferredBy)) {
    invite->header(resip::h_ReferredBy).displayName() = refer.header(resip::h_ReferredBy).displayName();
  }
  remoteParty_ = invite->header(resip::h_To);
  Send(std::move(invite));
}

resip::Tokens Session::GetSupportedEventPackages() {
  resip::Tokens packages;
  for (const char* package : {"dialog", "presence", "app-config-data", "call", "message-summary",
                              "brisol-queue-statistics", "conference", "talk", "hold"}) {
    packages.push_back(resip::Token(package));
  }
  return packages;
}

bool Session::NeedsAllowEvents(const resip::SipMessage& msg) {
  if (msg.method() != resip::INVITE) return false;
  if (msg.isRequest()) return true;
  return msg.header(resip::h_StatusLine).responseCode() > 100;
}

void Session::DecorateMessage(resip::SipMessage& msg) const {
  const bool inviteSet = dialogSet_.isValid() && dynamic_cast<InviteAppDialogSet*>(dialogSet_.get()) != nullptr;
  if (inviteSet && !msg.exists(resip::h_AllowEvents) && NeedsAllowEvents(msg)) {
    msg.header(resip::h_AllowEvents) = GetSupportedEventPackages();
  }
  if (!msg.exists(h_XBrisolDtmf)) msg.header(h_XBrisolDtmf).push_back(resip::StringCategory(kDtmfOobSupported));
  if (!msg.exists(h_XBrisolSessionId) && !sessionId_.empty()) {
    msg.header(h_XBrisolSessionId).push_back(resip::StringCategory(resip::Data(sessionId_)));
  }
}

// --- INFO and REFER ---

std::string Session::DtmfRelayBody(int tone) {
  static const char* const kKeys[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                      "8", "9", "*", "#", "A", "B", "C", "D"};
  if (tone < 0 || tone > 15) return std::string();
  return std::string("Signal= ") + kKeys[tone] + "\r\nDuration= 100\r\n";
}

bool Session::SendDtmf(int tone) {
  const std::string body = DtmfRelayBody(tone);
  if (body.empty()) {
    BLOG_WARNING(brisol::log_channel::session) << L"Session::SendDtmf: no such tone " << tone;
    return false;
  }
  resip::InviteSession* session = GetInviteSession();
  if (!session) return false;
  try {
    session->info(resip::PlainContents(resip::Data(body), resip::Mime("application", "dtmf-relay")));
    return true;
  } catch (const resip::UsageUseException&) {
    return false;
  }
}

boost::shared_ptr<InfoTransactionHandle> Session::StartRecording(bool on) {
  resip::InviteSession* session = GetInviteSession();
  if (!session) return {};
  lastRecordingRequest_.reset();
  try {
    session->info(resip::PlainContents(resip::Data(on ? kRecordOn : kRecordOff)));
  } catch (const resip::UsageUseException&) {
    return {};
  }
  if (!lastRecordingRequest_) {
    BLOG_TRACE(brisol::log_channel::session) << L"Session::StartRecording, Didnt get a valid transaction handle";
    return {};
  }
  return std::move(lastRecordingRequest_);
}

void Session::CaptureRecordingRequest(resip::SipMessage& info) {
  const resip::Data body = info.getRawBody();
  bool on = false;
  const bool recording = body == kRecordOn || body == kRecordOff;
  if (body.empty()) {
    BLOG_TRACE(brisol::log_channel::session) << L"Session::OnReadyToSend, Didnt get a body in INFO request";
  } else if (recording) {
    on = body == kRecordOn;
  }
  if (!recording) {
    // DTMF and other INFOs are answered too: their place in the line counts.
    infosInFlight_.emplace_back();
    return;
  }
  info.header(h_RecordHeader).push_back(resip::StringCategory(on ? "on" : "off"));
  auto handle = boost::make_shared<InfoTransactionHandle>(static_cast<int>(info.header(resip::h_CSeq).sequence()), on);
  // Registered here, not by StartRecording: an INFO that waited behind
  // another is sent from a later callback, and its answer must still find
  // its handle.
  infosInFlight_.push_back(handle);
  lastRecordingRequest_ = std::move(handle);
}

void Session::Refer(const resip::NameAddr& target) {
  resip::InviteSession* session = GetInviteSession();
  if (session && session->isConnected()) session->refer(target, true);
}

void Session::ReferWithReplaces(const boost::shared_ptr<Session>& other) {
  resip::InviteSession* session = GetInviteSession();
  resip::InviteSession* otherSession = other ? other->GetInviteSession() : nullptr;
  if (!session || !session->isConnected()) throw std::runtime_error("Session::ReferWithReplaces: call not connected");
  if (!otherSession || !otherSession->isConnected()) {
    throw std::runtime_error("Session::ReferWithReplaces: the other call is not connected");
  }
  session->refer(other->GetRemoteTarget(), otherSession->getSessionHandle(), true);
}

int Session::ReasonCause(const resip::SipMessage* msg) {
  if (!msg) return -1;
  try {
    if (!msg->exists(resip::h_Reasons)) return -1;
    for (const resip::Token& reason : msg->header(resip::h_Reasons)) {
      if (reason.exists(resip::p_cause)) return static_cast<int>(reason.param(resip::p_cause));
    }
  } catch (const resip::ParseException& e) {
    BLOG_WARNING(brisol::log_channel::session) << L"Session: unreadable Reason: " << brisol::Utf8ToWide(e.what());
  }
  return -1;
}

}  // namespace mdl
