/*
 * Builds the answer through the request's own handle; the message goes unread.
 */
#include "sip_manager/brisol_out_of_dialog_handler.h"

#include "resip/dum/server_out_of_dialog_req.h"

void BrisolOutOfDialogHandler::onReceivedRequest(resip::ServerOutOfDialogReqHandle h, const resip::SipMessage&) {
  h->send(h->answerOptions());
}
