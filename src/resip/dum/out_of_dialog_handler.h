#pragma once

#include "resip/dum/handles.h"

namespace resip {

class SipMessage;

// Requests outside any dialog, per method.
class OutOfDialogHandler {
 public:
  virtual ~OutOfDialogHandler() = default;
  // Answers to requests this client sent (none are sent here).
  virtual void onSuccess(ClientOutOfDialogReqHandle, const SipMessage& response) = 0;
  virtual void onFailure(ClientOutOfDialogReqHandle, const SipMessage& response) = 0;
  // A request arrived; answer it through the handle.
  virtual void onReceivedRequest(ServerOutOfDialogReqHandle h, const SipMessage& request) = 0;
};

}  // namespace resip
