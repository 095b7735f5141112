/*
 * Builds call sessions and ties each one to its dialog set before handing it out. An incoming
 * session joins the set that the stack already took the INVITE into, and acts with that set's
 * profile; an outgoing one gets a set made for it here.
 */
#include "sip_manager/session_factory.h"

#include <boost/make_shared.hpp>

#include "resip/dum/user_profile.h"
#include "resip/name_addr.h"
#include "resip/sip_message.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/session.h"

namespace mdl {

boost::shared_ptr<Session> SessionFactory::CreateIncomingSession(InviteAppDialogSet& dialogSet,
                                                                 resip::ServerInviteSessionHandle server,
                                                                 const resip::SipMessage& invite) {
  auto session = boost::make_shared<Session>(dum_, dialogSet.getUserProfile(), server, invite);
  session->SetAppDialogSet(dialogSet);
  return session;
}

boost::shared_ptr<Session> SessionFactory::CreateOutgoingSession(const resip::SharedPtr<resip::UserProfile>& profile,
                                                                 const resip::NameAddr& target) {
  auto session = boost::make_shared<Session>(dum_, profile, target);
  // The session must exist before its set can point to it, hence the two steps. The set gets only
  // a weak pointer: the session is handed the set itself, so a shared one could keep both alive
  // for good.
  session->SetAppDialogSet(std::make_unique<InviteAppDialogSet>(engine_, dum_, boost::weak_ptr<Session>(session)));
  return session;
}

}  // namespace mdl
