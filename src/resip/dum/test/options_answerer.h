#pragma once
// Answers each OPTIONS the stack hands over and counts them.

#include "resip/dum/out_of_dialog_handler.h"
#include "resip/dum/server_out_of_dialog_req.h"

namespace dumtest {

class OptionsAnswerer : public resip::OutOfDialogHandler {
 public:
  void onSuccess(resip::ClientOutOfDialogReqHandle, const resip::SipMessage&) override {}
  void onFailure(resip::ClientOutOfDialogReqHandle, const resip::SipMessage&) override {}
  void onReceivedRequest(resip::ServerOutOfDialogReqHandle h, const resip::SipMessage&) override {
    ++received;
    h->send(h->answerOptions());
  }
  int received = 0;
};

}  // namespace dumtest
