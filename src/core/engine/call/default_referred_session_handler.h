#pragma once

#include <memory>

#include "engine/call/default_session_handler.h"
#include "resip/dum/handles.h"

namespace mdl {

class IOneShotTimer;
class ITimerSource;

// The referrer's dialog while the call goes to the Refer-To target: kept
// up, and the REFER's subscription, on which the referrer hears how the
// transfer went. The handler starts answering the dialog on the next tick,
// after the REFER's own callback has returned; one deleted before then
// never does.
class DefaultReferredSessionHandler : public DefaultSessionHandler {
 public:
  DefaultReferredSessionHandler(std::unique_ptr<ICallMedia> media, resip::ServerSubscriptionHandle subscription,
                                ITimerSource& timers);
  ~DefaultReferredSessionHandler() override;

  // Tells the referrer `code` ("SIP/2.0 <code> <reason>" in a sipfrag): in
  // a NOTIFY below 200, in the final NOTIFY (the subscription ends,
  // "noresource") from 200 on. False, with nothing sent, once the
  // subscription has ended.
  bool NotifyReferProgress(int code);

 private:
  resip::ServerSubscriptionHandle subscription_;
  std::unique_ptr<IOneShotTimer> connect_;
};

}  // namespace mdl
