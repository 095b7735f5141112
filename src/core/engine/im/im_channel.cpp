/*
 * Carries one conversation over SIP MESSAGE: each text, typing notice and delivery notification
 * goes out through Page on its own pager, and the pager's Call-ID ties the later answer to what
 * was sent. OnSendSuccess and OnSendFailure settle that Call-ID in awaiting_, pendingResends_ and
 * noticesInFlight_. A new text is held back while typing notices are unanswered and released by
 * the answer to the last of them. Incoming requests are split by content type, and a text also
 * sets the reply target for later sends. After OnManagerGone, Page sends nothing and texts end in
 * delayed failure reports.
 */
#include "engine/im/im_channel.h"

#include <algorithm>
#include <utility>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/uuid.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact.h"
#include "engine/iengine.h"
#include "engine/im/imessage_ua.h"
#include "engine/sip/iua_services.h"
#include "resip/contents.h"
#include "resip/dum/pager_message.h"
#include "resip/plain_contents.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/disposition_notification_contents.h"
#include "sip_manager/bodies/is_composing_contents.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

namespace {

std::wstring ContentTypeOf(const resip::SipMessage& message) {
  const resip::Mime& type = message.header(resip::h_ContentType);
  std::string text = type.type().str();
  if (!type.subType().empty()) text += "/" + type.subType().str();
  return brisol::Widen(text);
}

std::wstring FailureText(int code, const resip::Data& reason) {
  switch (code) {
    case 404:
      return L"Unknown user";
    case 405:
      return L"The recipient does not support receiving messages";
    case 408:
      return L"Request timed out";
    case 480:
      return L"User unavailable";
    default:
      return std::to_wstring(code) + L" " + brisol::Utf8ToWide(reason.str());
  }
}

}  // namespace

ImChannel::ImChannel(IUserAccount& account, boost::shared_ptr<Contact> contact, ITimerSource& timers)
    : account_(&account), contact_(std::move(contact)), timers_(timers), id_(GenerateUuid()) {
  incomingFsm_ = std::make_unique<IsComposingIncomingFsm>(static_cast<IIsComposingHost&>(*this));
  incomingFsm_->Initiate();
}

ImChannel::~ImChannel() {
  // Runs while all members are still alive, so a listener such as the manager can drop its
  // pointers to this channel before anything is torn down.
  destroyed_(this);
  // The machines go first: their states' timers with them, no notice sent.
  incomingFsm_.reset();
  outgoingFsm_.reset();
}

void ImChannel::StartOutgoingFsm() {
  outgoingFsm_ = std::make_unique<IsComposingOutgoingFsm>(static_cast<IIsComposingHost&>(*this));
  outgoingFsm_->Initiate();
}

std::optional<resip::Data> ImChannel::Page(std::unique_ptr<resip::Contents> body, const std::string& messageId) {
  IUAServices* ua = account_ ? account_->GetEngine()->GetUserAgent() : nullptr;
  IMessageUa* messageUa = ua && ua->GetDum() ? ua->GetMessageUa() : nullptr;
  if (!messageUa) return std::nullopt;
  // Only the URI of the reply target is taken; its conversation tag is copied to To separately
  // below. Without a reply target the contact's own address is used.
  const resip::NameAddr target = replyTarget_ ? resip::NameAddr(replyTarget_->uri()) : contact_->GetRemoteId().GetNameAddr();
  try {
    resip::ClientPagerMessageHandle pager = messageUa->CreatePagerMessage(target, *account_);
    resip::SipMessage& request = pager->getMessageRequest();
    if (replyTarget_ && replyTarget_->exists(p_conversationPartyTag)) {
      request.header(resip::h_To).param(p_conversationPartyTag) = replyTarget_->param(p_conversationPartyTag);
    }
    // Names this conversation to the peer: a channel there takes this Reply-To as its reply target
    // and returns the tag in To, which the manager compares with GetId.
    request.header(resip::h_ReplyTo).param(p_conversationPartyTag) = resip::Data(brisol::Narrow(id_));
    if (!messageId.empty() && !request.exists(h_MessageId)) {
      request.header(h_MessageId).push_back(resip::StringCategory(resip::Data(messageId)));
    }
    const resip::Data callId = request.header(resip::h_CallId).value();
    pager->page(std::move(body));
    return callId;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::sipmanager) << L"ImChannel: a MESSAGE could not be sent: " << brisol::Utf8ToWide(e.what());
    return std::nullopt;
  }
}

// The text ends any typing state first, without an idle notice, since the text itself tells the
// peer. The typing machine is started only here or in OnText, so no typing notice goes out before
// the first text in either direction.
void ImChannel::SendMessage(const std::wstring& text, bool resend) {
  if (outgoingFsm_) {
    outgoingFsm_->MessageCompleted();
  } else if (composingEnabled_) {
    StartOutgoingFsm();
  }
  // A held text is in neither awaiting_ nor pendingResends_ until it is paged. The test of
  // heldTexts_ keeps a later text behind earlier ones; a resend skips the queue.
  if (!resend && (!noticesInFlight_.empty() || !heldTexts_.empty())) {
    heldTexts_.push_back(text);
    return;
  }
  PageText(text, resend);
}

void ImChannel::PageText(const std::wstring& text, bool resend) {
  // Each paging takes a fresh number, so the first text ends in -1, the next in -2, and a resent
  // text gets a new Message-Id too.
  const std::string messageId = brisol::Narrow(id_) + "-" + std::to_string(messageCounter_++);
  // The text goes as UTF-8, which a text/plain without charset would not
  // say (its default is US-ASCII).
  resip::Mime type = resip::PlainContents::getStaticType();
  type.param(resip::p_charset) = "UTF-8";
  const std::optional<resip::Data> callId =
      Page(std::make_unique<resip::PlainContents>(resip::Data(brisol::WideToUtf8(text)), type), messageId);
  if (!callId) {
    ReportFailureLater(0, kNotSignedIn);
    return;
  }
  awaiting_[*callId] = text;
  // Only a first try towards a reply target may be repeated. A resend is not entered here, so if
  // it fails as well OnSendFailure finds no entry and reports it.
  if (!resend && replyTarget_) pendingResends_[*callId] = text;
  sentMessageIds_.push_back(brisol::Utf8ToWide(messageId));
}

void ImChannel::SendContents(std::unique_ptr<resip::Contents> body) {
  if (const std::optional<resip::Data> callId = Page(std::move(body), std::string())) awaiting_[*callId] = std::nullopt;
}

void ImChannel::SendComposingActive() {
  auto notice = std::make_unique<IsComposingContents>();
  notice->SetState(IsComposingContents::active);
  notice->SetRefresh(static_cast<std::int32_t>(kComposingRefreshMs / 1000));
  if (const std::optional<resip::Data> callId = Page(std::move(notice), std::string())) {
    awaiting_[*callId] = std::nullopt;
    noticesInFlight_.insert(*callId);
  }
}

void ImChannel::SendComposingIdle() {
  auto notice = std::make_unique<IsComposingContents>();
  notice->SetState(IsComposingContents::idle);
  if (const std::optional<resip::Data> callId = Page(std::move(notice), std::string())) {
    awaiting_[*callId] = std::nullopt;
    noticesInFlight_.insert(*callId);
  }
}

// Only the answer to a typing notice can release texts, and only once no other notice is open.
// With notices A and B open and one text held, the answer to A changes nothing and the answer to B
// pages the text.
void ImChannel::ReleaseHeldTexts(const resip::Data& answeredCallId) {
  if (noticesInFlight_.erase(answeredCallId) == 0 || !noticesInFlight_.empty()) return;
  for (const std::wstring& text : std::exchange(heldTexts_, {})) PageText(text, false);
}

void ImChannel::NotifyComposing() {
  if (outgoingFsm_) outgoingFsm_->Composing();
}

void ImChannel::NotifyComposingStopped() {
  if (outgoingFsm_) outgoingFsm_->ComposingStopped();
}

void ImChannel::OnIncomingMessage(const resip::SipMessage& request) {
  const std::wstring type = request.exists(resip::h_ContentType) ? ContentTypeOf(request) : std::wstring();
  if (type == kContentTypeImdn) {
    OnDeliveryNotification(request);
  } else if (type == kContentTypeIsComposing) {
    OnTypingNotice(request);
  } else {
    OnText(request);
  }
}

void ImChannel::OnText(const resip::SipMessage& request) {
  if (!outgoingFsm_ && composingEnabled_) StartOutgoingFsm();
  incomingFsm_->MessageCompleted();
  const std::wstring text = brisol::Utf8ToWide(request.getRawBody().str());
  // Settled before messageReceived_ fires, so a listener that answers at once already writes to
  // the new target. A text without Reply-To sends later replies back to the contact's address.
  if (request.exists(resip::h_ReplyTo)) {
    replyTarget_ = request.header(resip::h_ReplyTo);
  } else {
    replyTarget_.reset();
  }
  messageReceived_(text);
  if (request.exists(h_MessageId) && !request.header(h_MessageId).empty()) {
    auto notification = std::make_shared<DispositionNotificationContents>();
    notification->SetMessageId(brisol::Utf8ToWide(request.header(h_MessageId).front().value().str()));
    if (request.exists(resip::h_Subject)) {
      notification->SetSubject(brisol::Utf8ToWide(request.header(resip::h_Subject).value().str()));
    }
    notification->SetDeliveryNotification(DispositionNotificationContents::delivered);
    pendingNotifications_.push_back(notification);
    // The zero delay lets this call return first, so the manager answers the request with 200
    // before the notification goes out. Replacing a waiting timer loses nothing, as one timer
    // works through the whole queue.
    notificationTimer_ = timers_.StartOneShot(0, [this] { SendNextNotification(); });
  }
}

void ImChannel::SendNextNotification() {
  if (pendingNotifications_.empty()) return;
  std::unique_ptr<resip::Contents> oldest = pendingNotifications_.front()->clone();
  pendingNotifications_.pop_front();
  if (!pendingNotifications_.empty()) notificationTimer_ = timers_.StartOneShot(0, [this] { SendNextNotification(); });
  SendContents(std::move(oldest));
}

void ImChannel::OnTypingNotice(const resip::SipMessage& request) {
  if (request.getRawBody().size() > kMaxNoticeBytes) return;
  const auto* notice = dynamic_cast<const IsComposingContents*>(request.getContents());
  if (!notice) return;
  if (notice->IsActive()) {
    incomingFsm_->Composing();
  } else {
    incomingFsm_->ComposingStopped();
  }
}

void ImChannel::OnDeliveryNotification(const resip::SipMessage& request) {
  if (request.getRawBody().size() > kMaxNoticeBytes) return;
  const auto* notification = dynamic_cast<const DispositionNotificationContents*>(request.getContents());
  if (!notification) return;
  const std::wstring messageId = notification->GetMessageId();
  DispositionNotificationContents::DispositionStatus status;
  // Only a delivery notification says whether a text arrived; one that it
  // was displayed or stored says nothing against it.
  if (messageId.empty() || !notification->GetDeliveryNotification(status)) return;
  const auto sent = std::find(sentMessageIds_.begin(), sentMessageIds_.end(), messageId);
  // An id is taken off the list by its first delivery notification, so a second one for the same
  // text ends here and cannot report it twice.
  if (sent == sentMessageIds_.end()) return;
  sentMessageIds_.erase(std::remove(sentMessageIds_.begin(), sentMessageIds_.end(), messageId), sentMessageIds_.end());
  switch (status) {
    case DispositionNotificationContents::delivered:
      return;
    case DispositionNotificationContents::failed:
      messageFailed_(-1, L"Sending failed");
      return;
    case DispositionNotificationContents::forbidden:
      messageFailed_(-1, L"Operation forbidden");
      return;
    case DispositionNotificationContents::error:
      messageFailed_(-1, L"Encountered an error");
      return;
    default:
      return;
  }
}

void ImChannel::OnSendSuccess(const resip::NameAddr&, const resip::SipMessage& response) {
  const resip::Data callId = response.exists(resip::h_CallId) ? response.header(resip::h_CallId).value() : resip::Data();
  pendingResends_.erase(callId);
  awaiting_.erase(callId);
  ReleaseHeldTexts(callId);
  messageSent_();
}

void ImChannel::OnSendFailure(const resip::NameAddr&, const resip::SipMessage& response,
                              std::unique_ptr<resip::Contents> sent) {
  const resip::StatusLine& status = response.header(resip::h_StatusLine);
  const int code = status.responseCode();
  const resip::Data callId = response.exists(resip::h_CallId) ? response.header(resip::h_CallId).value() : resip::Data();
  awaiting_.erase(callId);
  ReleaseHeldTexts(callId);
  // The body sent, not the Call-ID, tells notices from texts; a null `sent` matches neither cast
  // and counts as a text. After 302 the typing machine is dropped until the next text starts it
  // again, while 415 turns typing notices off for the life of the channel.
  if (dynamic_cast<const IsComposingContents*>(sent.get())) {
    if (code == 302) {
      outgoingFsm_.reset();
    } else if (code == 415) {
      composingEnabled_ = false;
      outgoingFsm_.reset();
    }
    return;
  }
  if (dynamic_cast<const DispositionNotificationContents*>(sent.get())) return;
  const auto resend = pendingResends_.find(callId);
  // Worked case: a text sent to a reply target gets 302 without Contact. The target is cleared, so
  // the repeat goes to the contact's address with no tag; if that gets 302 again, no entry is left
  // and the user sees the failure.
  if ((code == 302 || code == 408 || code == 480) && resend != pendingResends_.end()) {
    const std::wstring text = resend->second;
    if (response.exists(resip::h_Contacts) && !response.header(resip::h_Contacts).empty()) {
      replyTarget_ = response.header(resip::h_Contacts).front();
    } else {
      replyTarget_.reset();
    }
    pendingResends_.erase(resend);
    SendMessage(text, true);
    return;
  }
  pendingResends_.erase(callId);
  messageFailed_(code, FailureText(code, status.reason()));
}

void ImChannel::OnManagerGone() {
  account_ = nullptr;
  outgoingFsm_.reset();
  pendingNotifications_.clear();
  notificationTimer_.reset();
  // Two texts and a notice awaiting answers plus one held text give three reports: the notice's
  // entry is empty and is skipped.
  for (const auto& [callId, text] : std::exchange(awaiting_, {})) {
    if (text) ReportFailureLater(0, kNotSignedIn);
  }
  for (std::size_t i = 0; i < heldTexts_.size(); ++i) ReportFailureLater(0, kNotSignedIn);
  heldTexts_.clear();
  noticesInFlight_.clear();
  pendingResends_.clear();
}

void ImChannel::ReportFailureLater(int code, const std::wstring& text) {
  // The timers are kept as members, so a report still waiting goes with the channel and cannot
  // call into a destroyed one.
  failureReports_.push_back(timers_.StartOneShot(0, [this, code, text] { messageFailed_(code, text); }));
}

}  // namespace mdl
