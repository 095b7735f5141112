#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "engine/im/iim_channel.h"
#include "engine/im/is_composing_fsm.h"
#include "resip/data.h"
#include "resip/name_addr.h"

class DispositionNotificationContents;

namespace resip {
class Contents;
class SipMessage;
}  // namespace resip

namespace mdl {

class IOneShotTimer;
class ITimerSource;
class IUserAccount;

// One conversation of the signed-in user with one peer over SIP MESSAGE.
// Each send is a MESSAGE of its own through a new pager of the account's
// message user agent; the conversation's id rides in the
// "conversation-party-tag" parameter of Reply-To, so the peer's answers come
// back to it. Received texts are acknowledged with delivery notifications
// (RFC 5438), typing goes both ways as is-composing notices (RFC 3994).
//
// The instant message manager makes every channel and routes to it; the
// chat window owns it. A channel can outlive its manager (the account
// signed out while the window stays open): it then sends nothing and
// reports each text it is given, and each one still unconfirmed, as failed.
class ImChannel : public IImChannel, private IIsComposingHost, private boost::noncopyable {
 public:
  // What a text that could not be sent says while the account is gone.
  static constexpr wchar_t kNotSignedIn[] = L"Not signed in";
  // Typing notices and delivery notifications larger than this are dropped
  // unread: none comes near it.
  static constexpr std::size_t kMaxNoticeBytes = 16 * 1024;

  ImChannel(IUserAccount& account, boost::shared_ptr<Contact> contact, ITimerSource& timers);
  ~ImChannel() override;

  void SendMessage(const std::wstring& text, bool resend) override;
  boost::shared_ptr<Contact> GetContact() override { return contact_; }
  void NotifyComposing() override;
  void NotifyComposingStopped() override;
  DestroyedSignal::Connection ConnectOnDestroyed(const DestroyedSignal::Slot& slot) override {
    return destroyed_.Connect(slot);
  }
  MessageReceivedSignal::Connection ConnectOnMessageReceived(const MessageReceivedSignal::Slot& slot) override {
    return messageReceived_.Connect(slot);
  }
  NoticeSignal::Connection ConnectOnMessageSent(const NoticeSignal::Slot& slot) override {
    return messageSent_.Connect(slot);
  }
  MessageFailedSignal::Connection ConnectOnMessageFailed(const MessageFailedSignal::Slot& slot) override {
    return messageFailed_.Connect(slot);
  }
  NoticeSignal::Connection ConnectOnComposing(const NoticeSignal::Slot& slot) override {
    return composing_.Connect(slot);
  }
  NoticeSignal::Connection ConnectOnComposingStopped(const NoticeSignal::Slot& slot) override {
    return composingStopped_.Connect(slot);
  }

  // Sends any body on a pager of its own; the channel owns it from here.
  void SendContents(std::unique_ptr<resip::Contents> body);

  // What the instant message manager calls.
  std::wstring GetId() const { return id_; }
  void OnIncomingMessage(const resip::SipMessage& request);
  void OnSendSuccess(const resip::NameAddr& to, const resip::SipMessage& response);
  void OnSendFailure(const resip::NameAddr& to, const resip::SipMessage& response,
                     std::unique_ptr<resip::Contents> sent);
  // Whether a MESSAGE with this Call-ID went out from here and awaits its
  // final answer.
  bool Awaits(const resip::Data& callId) const { return awaiting_.count(callId) > 0; }
  // The manager is going with its account: nothing more is sent, and the
  // texts still unconfirmed are reported as failed.
  void OnManagerGone();

 private:
  // IIsComposingHost
  void OnPeerComposing() override { composing_(); }
  void OnPeerComposingStopped() override { composingStopped_(); }
  void SendComposingActive() override;
  void SendComposingIdle() override;
  ITimerSource& ComposingTimers() override { return timers_; }

  void StartOutgoingFsm();
  // Sends `body` on a new pager to the peer (or its reply target), with
  // `messageId` as its Message-Id when not empty; the pager's Call-ID, or
  // nothing when the account or its user agent is gone.
  std::optional<resip::Data> Page(std::unique_ptr<resip::Contents> body, const std::string& messageId);
  void OnText(const resip::SipMessage& request);
  void OnTypingNotice(const resip::SipMessage& request);
  void OnDeliveryNotification(const resip::SipMessage& request);
  void SendNextNotification();
  // Reports a failed text from the loop, never inside the call that found it.
  void ReportFailureLater(int code, const std::wstring& text);

  IUserAccount* account_;
  boost::shared_ptr<Contact> contact_;
  ITimerSource& timers_;
  int messageCounter_ = 1;
  DestroyedSignal destroyed_;
  MessageReceivedSignal messageReceived_;
  NoticeSignal messageSent_;
  MessageFailedSignal messageFailed_;
  NoticeSignal composing_;
  NoticeSignal composingStopped_;
  const std::wstring id_;
  bool composingEnabled_ = true;
  // Texts sent to the reply target, by Call-ID, until their final answer.
  std::map<resip::Data, std::wstring> pendingResends_;
  std::vector<std::wstring> sentMessageIds_;
  // Every MESSAGE awaiting its final answer, by Call-ID: the text, or
  // nothing for a notice.
  std::map<resip::Data, std::optional<std::wstring>> awaiting_;
  std::optional<resip::NameAddr> replyTarget_;
  std::unique_ptr<IOneShotTimer> notificationTimer_;
  std::deque<std::shared_ptr<DispositionNotificationContents>> pendingNotifications_;
  std::vector<std::unique_ptr<IOneShotTimer>> failureReports_;
  std::unique_ptr<IsComposingOutgoingFsm> outgoingFsm_;
  std::unique_ptr<IsComposingIncomingFsm> incomingFsm_;
};

}  // namespace mdl
