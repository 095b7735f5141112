#pragma once

#include "resip/dum/out_of_dialog_handler.h"

// Answers every OPTIONS outside a dialog with the stack's standard 200:
// what the master profile allows, accepts and supports.
class BrisolOutOfDialogHandler : public resip::OutOfDialogHandler {
 public:
  void onSuccess(resip::ClientOutOfDialogReqHandle, const resip::SipMessage&) override {}
  void onFailure(resip::ClientOutOfDialogReqHandle, const resip::SipMessage&) override {}
  void onReceivedRequest(resip::ServerOutOfDialogReqHandle h, const resip::SipMessage& request) override;
};
