#include "engine/sip/brisol_client_auth_manager.h"

#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"

namespace mdl {

bool BrisolClientAuthManager::handle(resip::UserProfile& userProfile, resip::SipMessage& origRequest,
                                     const resip::SipMessage& response) {
  const bool answered = resip::ClientAuthManager::handle(userProfile, origRequest, response);
  if (answered && origRequest.isRequest() && origRequest.header(resip::h_RequestLine).method() == resip::REGISTER) {
    resip::Tuple flow = response.getSource();
    flow.onlyUseExistingConnection = true;
    userProfile.setClientOutboundFlowTuple(flow);
  }
  return answered;
}

}  // namespace mdl
