#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/subscription/idialog_list_uac.h"
#include "engine/subscription/ipresence_list_uac.h"
#include "engine/subscription/subscription_uac.h"

namespace mdl {

class INotificationCentre;

// The factory of presence lists: "presence" with Supported: eventlist and
// Accept application/pidf+xml, application/rlmi+xml, multipart/related. It
// is not the package's client handler with the SIP layer: the callbacks of
// its dialogs reach PresenceUac, which forwards them by dialog set alike.
class PresenceListUac : public SubscriptionUac, public IPresenceListUac {
 public:
  PresenceListUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                  const boost::shared_ptr<INotificationCentre>& centre);
  explicit PresenceListUac(resip::DialogUsageManager& dum);
  ~PresenceListUac() override;

  std::unique_ptr<PresenceListSubscription> CreatePresenceListSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  const boost::shared_ptr<INotificationCentre> centre_;
};

// The factory of dialog lists: "dialog" with Supported: eventlist and
// Accept application/dialog+xml, application/rlmi+xml, multipart/related;
// its dialogs' callbacks reach DialogUac.
class DialogListUac : public SubscriptionUac, public IDialogListUac {
 public:
  DialogListUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                const boost::shared_ptr<INotificationCentre>& centre);
  explicit DialogListUac(resip::DialogUsageManager& dum);
  ~DialogListUac() override;

  std::unique_ptr<DialogListSubscription> CreateDialogListSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
