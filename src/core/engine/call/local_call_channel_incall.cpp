// What a connected call is asked besides hold and transfer: server-side
// recording, the server's hold and talk requests, an UPDATE without body,
// DTMF.
#include "engine/call/local_call_channel.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/iengine.h"
#include "engine/sip/iua_services.h"
#include <boost/make_shared.hpp>

#include "engine/subscription/ad_hoc_conf_subscription.h"
#include "engine/subscription/iad_hoc_conference_uac.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "engine/account/iuser_account.h"
#include "engine/call/incoming_call_rules.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "sip_manager/info_transaction_handle.h"
#include "sip_manager/session.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

#define MDL_INCALL_LOG(level) level(brisol::log_channel::localcallchannel, GetCallIdText())

void LocalCallChannel::RequestRecording(bool start) {
  if (recordingRequest_) return;
  if (start) {
    if (recordState_ == 2 || recordState_ == 3) return;
    recordState_ = 2;
  } else {
    if (recordState_ == 0 || recordState_ == 1) return;
    recordState_ = 1;
  }
  boost::shared_ptr<InfoTransactionHandle> handle;
  try {
    if (const boost::shared_ptr<Session> session = GetSession()) handle = session->StartRecording(start);
  }
  MDL_CATCH_ALL
  if (!handle) {
    // No INFO whose answer we will hear (no session, or it could not be
    // sent now): the request failed, and the call must not show a
    // recording that is not going on, nor wait for an answer for ever.
    MDL_INCALL_LOG(BLOG_WARNING_UC) << LogPrefix() << L"LocalCallChannel::RequestRecording, no request could be sent";
    OnRecordRequestDone(start, false, 0);
    return;
  }
  recordingRequest_ = handle;
  recordingRequestDone_ = handle->ConnectOnResult(
      [this](InfoTransactionHandle::RecordingRequestState state, bool on, int code) {
        OnRecordRequestDone(on, state == InfoTransactionHandle::Succeeded, code);
      });
}

void LocalCallChannel::OnRecordRequestDone(bool start, bool success, int code) {
  if (start) {
    recordState_ = success ? 3 : 0;
  } else {
    recordState_ = success ? 0 : 3;
  }
  recordingRequestDone_.reset();
  recordingRequest_.reset();
  if (const Ptr self = Self()) {
    try {
      recordingRequestCompleted_(self, success, start, code);
    }
    MDL_CATCH_ALL
  }
  EmitStateChanged();
}

namespace {

std::wstring MaskedUri(const resip::Uri& uri) {
  return brisol::Utf8ToWide(brisol::MaskCredentials(resip::Data::from(uri).str()));
}

}  // namespace

void LocalCallChannel::WatchFocus() {
  bool isFocus = false;
  resip::Uri focus;
  if (!confSubscription_) {
    if (const boost::shared_ptr<Session> session = media_->GetSession()) {
      const resip::NameAddr& contact = session->GetRemoteTarget();
      isFocus = contact.exists(resip::p_isFocus) || contact.uri().exists(resip::p_isFocus);
      focus = contact.uri();
    }
  }
  if (!isFocus) {
    MDL_INCALL_LOG(BLOG_DEBUG_UC) << L"LocalCallChannel::OnStateChanged: Didnt find isFocus";
    return;
  }
  MDL_INCALL_LOG(BLOG_INFO_UC) << L"LocalCallChannel::OnStateChanged: Found isFocus";
  if (state_ != StateConnected) return;
  std::unique_ptr<AdHocConfSubscription> subscription;
  try {
    if (subscribeConference_) {
      subscription = subscribeConference_(focus);
    } else {
      IEngine* engine = account_.GetEngine();
      IUAServices* agent = engine ? engine->GetUserAgent() : nullptr;
      IAdHocConferenceUac* uac = agent ? agent->GetAdHocConferenceUac() : nullptr;
      if (uac) subscription = uac->CreateAdHocConfSubscription(focus, account_.GetUserProfile());
    }
  }
  MDL_CATCH_ALL
  if (!subscription) {
    MDL_INCALL_LOG(BLOG_WARNING_UC) << LogPrefix() << L"LocalCallChannel, no conference subscription to "
                                    << MaskedUri(focus);
    return;
  }
  confConnection_.reset();
  confSubscription_ = std::move(subscription);
  confConnection_ = confSubscription_->ConnectOnConfUpdated(
      [this](const AdHocConfSubscription&, const AdHocConfEvent& document) { OnConfUpdated(document); });
}

void LocalCallChannel::OnConfUpdated(const AdHocConfEvent& document) {
  // The first getter reads the document: one that cannot be read leaves
  // here, the call as it was, and the subscription answers for it.
  const std::optional<resip::Uri>& entity = document.GetEntity();
  confEvent_ = boost::make_shared<AdHocConfEvent>(document);
  const std::wstring recording = document.GetRecordingState().value_or(std::wstring());
  MDL_INCALL_LOG(BLOG_TRACE_UC) << L"LocalCallChannel::OnConfUpdated: ----\n Entity: "
                                << (entity ? MaskedUri(*entity) : std::wstring()) << L"\n Version: "
                                << document.GetVersion().value_or(0) << L"\n Number of users "
                                << document.GetUserCount().value_or(0) << L"\n Recording active " << recording;
  for (const auto& [key, user] : document.GetUsers()) {
    MDL_INCALL_LOG(BLOG_TRACE_UC) << L" -- User: " << user.entity;
    for (const ConferenceEndpoint& endpoint : user.endpoints) {
      MDL_INCALL_LOG(BLOG_TRACE_UC) << L" Status: " << endpoint.status << L"\n  CallId: " << endpoint.callId
                                    << L"\n  To: " << endpoint.toTag << L"\n  From: " << endpoint.fromTag;
    }
  }
  // The focus's word is what the server does: it ends a pending stop, and
  // a pending start the server has not begun yet stays pending.
  if (recording == L"off") {
    if (recordState_ == 1 || recordState_ == 3) recordState_ = 0;
  } else if (recording == L"on") {
    recordState_ = 3;
  }
  EmitStateChanged();
  MDL_INCALL_LOG(BLOG_TRACE_UC) << L"LocalCallChannel::OnConfUpdated: ----";
}

bool LocalCallChannel::HasConferenceDescription() const {
  if (!confEvent_) return false;
  const std::optional<resip::Uri>& entity = confEvent_->GetEntity();
  return entity && !entity->host().empty();
}

std::wstring LocalCallChannel::GetCallInformation() const {
  if (!subject_.empty() || !media_) return subject_;
  RemoteId party;
  std::map<std::wstring, std::wstring> parameters;
  if (!media_->GetRemotePartyInfo(party, parameters)) return {};
  const auto subject = parameters.find(L"subject");
  return subject == parameters.end() ? std::wstring() : subject->second;
}

bool LocalCallChannel::HasValidHandle() const { return referSubscription_.isValid(); }

VoiceChannel* LocalCallChannel::GetVoiceChannel() const { return media_ ? media_->GetVoiceChannel() : nullptr; }

std::wstring LocalCallChannel::GetOriginalCallId() const {
  const boost::shared_ptr<Session> session = GetSession();
  return session ? session->GetReferredByOrgCid() : std::wstring();
}

std::wstring LocalCallChannel::GetDiversionReason() const {
  const boost::shared_ptr<Session> session = GetSession();
  return session ? session->GetDiversionReason() : std::wstring();
}

void LocalCallChannel::PlayAlertSound(const std::wstring& path) {
  BLOG_INFO(brisol::log_channel::localcallchannel) << LogPrefix() << L"PlayAlertSound: " << path;
  if (media_) media_->PlayAlertSound(path);
}

void LocalCallChannel::ReleaseMedia() {
  if (media_) media_->ReleaseMedia();
}

std::string LocalCallChannel::GetInitialTargetUser() const {
  const boost::shared_ptr<Session> session = media_ ? media_->GetSession() : nullptr;
  return session ? session->GetOriginalTargetUser() : std::string();
}

int LocalCallChannel::GetRecordingCapability() const {
  const boost::shared_ptr<Session> session = media_->GetSession();
  return session ? session->GetRecordingSupport() : 2;
}

bool LocalCallChannel::SendDtmf(int tone) {
  if (state_ != StateConnected || tone < 0 || tone > 11) return false;
  try {
    return media_->SendDtmf(tone);
  }
  MDL_CATCH_ALL
  return false;
}

void LocalCallChannel::OnHoldRequest(const resip::SipMessage&) {
  MDL_INCALL_LOG(BLOG_INFO_UC) << L"Recevied Broadwork hold event.";
  if (const Ptr self = Self()) {
    try {
      hold_(self);
    }
    MDL_CATCH_ALL
  }
  if (IsTalking()) {
    MDL_INCALL_LOG(BLOG_INFO_UC) << L"Holding call due to BroadWorks hold event.";
    Hold();
  }
}

void LocalCallChannel::OnTalkRequest(const resip::SipMessage& notify) {
  MDL_INCALL_LOG(BLOG_INFO_UC) << L"Recevied Broadwork talk event.";
  // Taking a call up opens the microphone: only the account's server may
  // ask for it, not whoever got a NOTIFY into the dialog.
  const auto profile = account_.GetUserProfile();
  if (!CameOverServerFlow(profile.get(), notify)) {
    MDL_INCALL_LOG(BLOG_WARNING_UC) << LogPrefix()
                                 << L"LocalCallChannel: talk event ignored, it did not come from the server";
    return;
  }
  if (const Ptr self = Self()) {
    try {
      talk_(self);
    }
    MDL_CATCH_ALL
  }
  if (IsAlerting() && CanAnswer()) {
    MDL_INCALL_LOG(BLOG_INFO_UC) << L"Connecting call due to BroadWorks talk event.";
    AnswerClickWithText(std::wstring());
  } else if (IsOnLocalHold()) {
    MDL_INCALL_LOG(BLOG_INFO_UC) << L"Unholding call due to BroadWorks talk event";
    Unhold();
  }
}

void LocalCallChannel::OnUpdateWithNoContent(const resip::SipMessage& update) {
  MDL_INCALL_LOG(BLOG_INFO_UC) << L"SIP UPDATE recevied without content, hence updating only channel parameters.";
  media_->UpdateFromMessage(update);
}

}  // namespace mdl
