#pragma once

#include <deque>
#include <memory>

#include "resip/dum/base_usage.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/sip_message.h"

namespace resip {

class Contents;

namespace dum {
class Manager;
class SavedEvent;
}  // namespace dum

// MESSAGE requests to one target: each `page` sends one (after the one
// still outstanding) and gets one outcome.
class ClientPagerMessage : public BaseUsage {
 public:
  ClientPagerMessageHandle getHandle() { return ClientPagerMessageHandle(*this); }
  // The request each page is built from; change it before `page`.
  SipMessage& getMessageRequest() { return request_; }
  void page(std::unique_ptr<Contents> contents, DialogUsageManager::EncryptionLevel level = DialogUsageManager::None);
  // Drops the pages not yet sent; the usage goes.
  void end() override;

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
  ClientPagerMessage(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request);
  void sendNext();
  void dispatch(const sofia::Event& event) override;

  SipMessage request_;
  std::deque<std::unique_ptr<Contents>> queue_;
  std::unique_ptr<Contents> inFlight_;
};

// One incoming MESSAGE until it is answered.
class ServerPagerMessage : public BaseUsage {
 public:
  ServerPagerMessageHandle getHandle() { return ServerPagerMessageHandle(*this); }
  const SipMessage& request() const { return *request_; }
  SharedPtr<SipMessage> accept(int statusCode = 200);
  SharedPtr<SipMessage> reject(int statusCode);
  // Sends the response (the application may have changed it, its Contacts
  // for a 302 say); the usage ends with it.
  void send(SharedPtr<SipMessage> response);
  void end() override;

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
  ServerPagerMessage(DialogUsageManager& dum, dum::DialogSet& dialogSet, std::unique_ptr<SipMessage> request,
                     std::unique_ptr<dum::SavedEvent> saved);
  void dispatch(const sofia::Event& event) override;

  std::unique_ptr<SipMessage> request_;
  std::unique_ptr<dum::SavedEvent> saved_;
};

class ClientPagerMessageHandler {
 public:
  virtual ~ClientPagerMessageHandler() = default;
  virtual void onSuccess(ClientPagerMessageHandle h, const SipMessage& status) = 0;
  // `contents` is the body of the page that failed.
  virtual void onFailure(ClientPagerMessageHandle h, const SipMessage& status, std::unique_ptr<Contents> contents) = 0;
};

class ServerPagerMessageHandler {
 public:
  virtual ~ServerPagerMessageHandler() = default;
  // Answer through the handle before returning.
  virtual void onMessageArrived(ServerPagerMessageHandle h, const SipMessage& message) = 0;
};

}  // namespace resip
