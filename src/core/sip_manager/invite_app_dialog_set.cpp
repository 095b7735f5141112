/*
 * Ties the stack's dialog sets to the program's sessions and accounts. The factory picks the type
 * of set from the request's method, and both types ask the same selector for the user profile that
 * answers. The selector is held by reference, so it must outlive the factory and the sets.
 */
#include "sip_manager/invite_app_dialog_set.h"

#include "brisolutils/engine_assert.h"
#include "brisolutils/log.h"
#include "resip/sip_message.h"
#include "sip_manager/iuser_profile_selector.h"

namespace mdl {

// Leaves the session empty: for an incoming INVITE the set exists before its session, and
// GetSession gives none until SetSession is called.
InviteAppDialogSet::InviteAppDialogSet(IUserProfileSelector& engine, resip::DialogUsageManager& dum)
    : resip::AppDialogSet(dum), engine_(engine) {
  BLOG_TRACE(brisol::log_channel::sipmanager) << L"InviteAppDialogSet::InviteAppDialogSet";
}

// Links the session from the start, for a caller that already has one.
InviteAppDialogSet::InviteAppDialogSet(IUserProfileSelector& engine, resip::DialogUsageManager& dum,
                                       boost::weak_ptr<Session> session)
    : resip::AppDialogSet(dum), engine_(engine), session_(std::move(session)) {
  BLOG_TRACE(brisol::log_channel::sipmanager) << L"InviteAppDialogSet::InviteAppDialogSet";
}

InviteAppDialogSet::~InviteAppDialogSet() {
  BLOG_TRACE(brisol::log_channel::sipmanager) << L"InviteAppDialogSet::~InviteAppDialogSet";
}

std::unique_ptr<resip::AppDialog> InviteAppDialogSet::createAppDialog(const resip::SipMessage&) {
  BLOG_TRACE(brisol::log_channel::sipmanager) << L"InviteAppDialogSet::createAppDialog";
  return std::make_unique<InviteAppDialog>(mDum);
}

resip::SharedPtr<resip::UserProfile> InviteAppDialogSet::selectUASUserProfile(const resip::SipMessage& request) {
  return engine_.SelectUserProfile(request);
}

InviteAppDialog::InviteAppDialog(resip::DialogUsageManager& dum) : resip::AppDialog(dum) {
  BLOG_TRACE(brisol::log_channel::sipmanager) << L"InviteAppDialog::InviteAppDialog";
}

InviteAppDialog::~InviteAppDialog() { BLOG_TRACE(brisol::log_channel::sipmanager) << L"InviteAppDialog::~InviteAppDialog"; }

resip::SharedPtr<resip::UserProfile> DefaultAppDialogSet::selectUASUserProfile(const resip::SipMessage& request) {
  return engine_.SelectUserProfile(request);
}

std::unique_ptr<resip::AppDialogSet> AppDialogSetFactory::createAppDialogSet(resip::DialogUsageManager& dum,
                                                                             const resip::SipMessage& msg) {
  BLOG_TRACE(brisol::log_channel::sipmanager) << L"AppDialogSetFactory::createAppDialogSet";
  EngineAssert(msg.isRequest());
  // SessionOfDialogSet recognises a call by the type chosen here; an INVITE given the default set
  // would never find its session.
  if (msg.header(resip::h_RequestLine).method() == resip::INVITE) {
    return std::make_unique<InviteAppDialogSet>(engine_, dum);
  }
  return std::make_unique<DefaultAppDialogSet>(engine_, dum);
}

}  // namespace mdl
