#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "resip/dum/app_dialog_set.h"

namespace mdl {

class IUserProfileSelector;
class Session;

// The dialog set of a call: the link from the stack's invite session to the
// program's session, which it never keeps alive. For an incoming INVITE it
// also picks the account that answers.
class InviteAppDialogSet : public resip::AppDialogSet {
 public:
  InviteAppDialogSet(IUserProfileSelector& engine, resip::DialogUsageManager& dum);
  InviteAppDialogSet(IUserProfileSelector& engine, resip::DialogUsageManager& dum, boost::weak_ptr<Session> session);
  ~InviteAppDialogSet() override;

  // The call's session, or none when it was never set or has gone.
  boost::shared_ptr<Session> GetSession() const { return session_.lock(); }
  void SetSession(boost::weak_ptr<Session> session) { session_ = std::move(session); }

  std::unique_ptr<resip::AppDialog> createAppDialog(const resip::SipMessage& msg) override;

 protected:
  resip::SharedPtr<resip::UserProfile> selectUASUserProfile(const resip::SipMessage& request) override;

 private:
  IUserProfileSelector& engine_;
  boost::weak_ptr<Session> session_;
};

// The session of a call's dialog set; none when the handle is stale, the set
// is not a call's, or its session has gone.
inline boost::shared_ptr<Session> SessionOfDialogSet(resip::AppDialogSetHandle h) {
  auto* invite = h.isValid() ? dynamic_cast<InviteAppDialogSet*>(h.get()) : nullptr;
  return invite ? invite->GetSession() : boost::shared_ptr<Session>();
}

// The same for a usage (invite session, subscription) of a call's dialog.
template <typename UsageHandle>
boost::shared_ptr<Session> SessionOfUsage(const UsageHandle& h) {
  return h.isValid() ? SessionOfDialogSet(h->getAppDialogSet()) : boost::shared_ptr<Session>();
}

// One dialog of a call; it only marks its life in the log.
class InviteAppDialog : public resip::AppDialog {
 public:
  explicit InviteAppDialog(resip::DialogUsageManager& dum);
  ~InviteAppDialog() override;
};

// The dialog set of every request that does not start with INVITE; it
// picks the answering account the same way.
class DefaultAppDialogSet : public resip::AppDialogSet {
 public:
  DefaultAppDialogSet(IUserProfileSelector& engine, resip::DialogUsageManager& dum)
      : resip::AppDialogSet(dum), engine_(engine) {}

 protected:
  resip::SharedPtr<resip::UserProfile> selectUASUserProfile(const resip::SipMessage& request) override;

 private:
  IUserProfileSelector& engine_;
};

// Chooses the kind of dialog set for each new incoming request.
class AppDialogSetFactory : public resip::AppDialogSetFactory {
 public:
  explicit AppDialogSetFactory(IUserProfileSelector& engine) : engine_(engine) {}
  std::unique_ptr<resip::AppDialogSet> createAppDialogSet(resip::DialogUsageManager& dum,
                                                          const resip::SipMessage& request) override;

 private:
  IUserProfileSelector& engine_;
};

}  // namespace mdl
