// What a connected call is asked besides hold and transfer: server-side
// recording, the server's hold and talk requests, an UPDATE without body,
// DTMF.
#include "engine/call/local_call_channel.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/account/iuser_account.h"
#include "engine/call/incoming_call_rules.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "sip_manager/info_transaction_handle.h"
#include "sip_manager/session.h"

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
