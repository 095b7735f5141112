#include "resip/dum/pager_message.h"

#include <sofia-sip/sip_status.h>

#include "resip/dum/dum_internal.h"

namespace resip {

ClientPagerMessage::ClientPagerMessage(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request)
    : BaseUsage(dum, dialogSet), request_(request) {}

void ClientPagerMessage::page(std::unique_ptr<Contents> contents, DialogUsageManager::EncryptionLevel) {
  queue_.push_back(std::move(contents));
  if (!inFlight_) sendNext();
}

void ClientPagerMessage::sendNext() {
  if (queue_.empty()) return;
  inFlight_ = std::move(queue_.front());
  queue_.pop_front();
  SipMessage message = request_;
  message.setContents(inFlight_.get());
  const std::string target = Data::from(message.header(h_RequestLine).uri()).str();
  // The To goes too: a page may name the peer's conversation in it.
  dum::TagList tags(message, {Headers::From, Headers::Contact});
  nua_message(mDialogSet.handle(), NUTAG_URL(target.c_str()), TAG_NEXT(tags.get()));
}

void ClientPagerMessage::end() { destroy(); }

void ClientPagerMessage::dispatch(const sofia::Event& event) {
  if (event.event != nua_r_message || event.status < 200) return;
  dum::Manager& manager = mDum.manager();
  const dum::SavedEvent saved(manager.nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  const ClientPagerMessageHandle self = getHandle();
  std::unique_ptr<Contents> sent = std::move(inFlight_);
  if (ClientPagerMessageHandler* h = manager.clientPagerMessageHandler) {
    if (event.status < 300) {
      h->onSuccess(self, response);
    } else {
      h->onFailure(self, response, std::move(sent));
    }
  }
  if (self.isValid()) sendNext();
}

ServerPagerMessage::ServerPagerMessage(DialogUsageManager& dum, dum::DialogSet& dialogSet,
                                       std::unique_ptr<SipMessage> request, std::unique_ptr<dum::SavedEvent> saved)
    : BaseUsage(dum, dialogSet), request_(std::move(request)), saved_(std::move(saved)) {}

SharedPtr<SipMessage> ServerPagerMessage::accept(int statusCode) { return dum::MakeResponse(statusCode); }

SharedPtr<SipMessage> ServerPagerMessage::reject(int statusCode) { return accept(statusCode); }

void ServerPagerMessage::send(SharedPtr<SipMessage> response) {
  dum::Respond(mDialogSet.handle(), *saved_, *response);
  destroy();
}

void ServerPagerMessage::end() { send(reject(500)); }

void ServerPagerMessage::dispatch(const sofia::Event&) {}

}  // namespace resip
