#pragma once

#include <memory>

#include "resip/dum/base_usage.h"

namespace resip {

class SipMessage;

namespace dum {
class Manager;
}

namespace dum {
class SavedEvent;
}

// An incoming request outside any dialog, until it is answered.
class ServerOutOfDialogReq : public BaseUsage {
 public:
  ~ServerOutOfDialogReq() override;

  ServerOutOfDialogReqHandle getHandle() { return ServerOutOfDialogReqHandle(*this); }
  const SipMessage& request() const { return *request_; }

  // Responses to change before `send`.
  SharedPtr<SipMessage> accept(int statusCode = 200);
  SharedPtr<SipMessage> reject(int statusCode);
  // 200 listing what the master profile allows, accepts and supports.
  SharedPtr<SipMessage> answerOptions();
  // Sends the response; the usage ends with it.
  void send(SharedPtr<SipMessage> response);
  // Answers 500 unless answered.
  void end() override;

 private:
  friend class DialogUsageManager;
  friend class dum::Manager;
  ServerOutOfDialogReq(DialogUsageManager& dum, dum::DialogSet& dialogSet, std::unique_ptr<SipMessage> request,
                       std::unique_ptr<dum::SavedEvent> saved);
  void dispatch(const sofia::Event& event) override;

  std::unique_ptr<SipMessage> request_;
  std::unique_ptr<dum::SavedEvent> saved_;
};

}  // namespace resip
