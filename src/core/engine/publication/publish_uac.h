#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/publication/ipublish_uac.h"
#include "resip/dum/client_publication.h"

namespace resip {
class DialogUsageManager;
}

namespace mdl {

class ITimerSource;
class Publication;

// The maker of the user's publications and the SIP layer's handler of
// them: each callback goes to the publication of its dialog set. GUI
// thread.
class PublishUac : public IPublishUac, public resip::ClientPublicationHandler {
 public:
  PublishUac(resip::DialogUsageManager& dum, ITimerSource& timers);
  explicit PublishUac(resip::DialogUsageManager& dum);
  ~PublishUac() override;

  std::unique_ptr<IPublicationUsage> CreatePublication(const resip::NameAddr& target,
                                                       const resip::SharedPtr<resip::UserProfile>& profile,
                                                       const resip::Contents& body, const std::wstring& eventType,
                                                       int expires,
                                                       const std::optional<resip::Token>& entityTag) override;

  // A new exchange in the place of `old`: its latest state, as the entity
  // its tag names (none: a new entity), its initial PUBLISH sent.
  static boost::shared_ptr<Publication> Republish(const Publication& old);

  void onSuccess(resip::ClientPublicationHandle h, const resip::SipMessage& status) override;
  void onRemove(resip::ClientPublicationHandle h, const resip::SipMessage& status) override;
  void onFailure(resip::ClientPublicationHandle h, const resip::SipMessage& status) override;
  int onRequestRetry(resip::ClientPublicationHandle h, int retrySeconds, const resip::SipMessage& status) override;

 private:
  boost::shared_ptr<Publication> Publish(const resip::NameAddr& target,
                                         const resip::SharedPtr<resip::UserProfile>& profile,
                                         const resip::Contents& body, const std::wstring& eventType, int expires,
                                         const std::optional<resip::Token>& entityTag);

  resip::DialogUsageManager& dum_;
  ITimerSource& timers_;
};

}  // namespace mdl
