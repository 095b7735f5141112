#include "engine/publication/publish_uac.h"

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/publication/publication.h"
#include "engine/publication/publication_usage_base.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/sip_message.h"

#define PUB_LOG(level) BLOG_##level(brisol::log_channel::presence)

namespace mdl {

namespace {

boost::shared_ptr<Publication> PublicationOf(resip::ClientPublicationHandle h) {
  if (!h.isValid()) return {};
  const resip::AppDialogSetHandle set = h->getAppDialogSet();
  if (!set.isValid()) return {};
  const auto* own = dynamic_cast<const PublishAppDialogSet*>(set.get());
  return own ? own->GetPublication() : boost::shared_ptr<Publication>();
}

}  // namespace

PublishUac::PublishUac(resip::DialogUsageManager& dum, ITimerSource& timers) : dum_(dum), timers_(timers) {}

PublishUac::PublishUac(resip::DialogUsageManager& dum) : PublishUac(dum, GlibTimerSource()) {}

PublishUac::~PublishUac() = default;

boost::shared_ptr<Publication> PublishUac::Publish(const resip::NameAddr& target,
                                                   const resip::SharedPtr<resip::UserProfile>& profile,
                                                   const resip::Contents& body, const std::wstring& eventType,
                                                   int expires, const std::optional<resip::Token>& entityTag) {
  auto publication =
      boost::make_shared<Publication>(*this, target, profile, body, eventType, expires, entityTag, timers_);
  auto set = std::make_unique<PublishAppDialogSet>(dum_, publication);
  const resip::SharedPtr<resip::SipMessage> request =
      dum_.makePublication(target, profile, body, resip::Data(brisol::WideToUtf8(eventType)),
                           static_cast<std::uint32_t>(expires < 0 ? 0 : expires), std::move(set));
  if (entityTag) request->header(resip::h_SIPIfMatch) = *entityTag;
  dum_.send(request);
  return publication;
}

std::unique_ptr<IPublicationUsage> PublishUac::CreatePublication(const resip::NameAddr& target,
                                                                 const resip::SharedPtr<resip::UserProfile>& profile,
                                                                 const resip::Contents& body,
                                                                 const std::wstring& eventType, int expires,
                                                                 const std::optional<resip::Token>& entityTag) {
  return std::make_unique<PublicationUsageBase>(Publish(target, profile, body, eventType, expires, entityTag),
                                                timers_);
}

boost::shared_ptr<Publication> PublishUac::Republish(const Publication& old) {
  PublishUac& owner = old.Owner();
  return owner.Publish(old.GetTarget(), old.GetProfile(), old.GetBody(), old.GetEventType(), old.GetExpires(),
                       old.GetEntityTag());
}

void PublishUac::onSuccess(resip::ClientPublicationHandle h, const resip::SipMessage& status) {
  PUB_LOG(TRACE) << L"PublishUac::onSuccess";
  const boost::shared_ptr<Publication> publication = PublicationOf(h);
  if (!publication) {
    // Dropped before its first answer: the state the server took now is
    // not left there for the SIP layer to refresh for good.
    PUB_LOG(WARNING) << L"PublishUac::onSuccess. Can't find publication; removing it.";
    h->end();
    return;
  }
  publication->SetHandle(h);
  publication->OnSuccess(status);
}

void PublishUac::onRemove(resip::ClientPublicationHandle h, const resip::SipMessage& status) {
  PUB_LOG(TRACE) << L"PublishUac::onRemove";
  const boost::shared_ptr<Publication> publication = PublicationOf(h);
  if (!publication) {
    PUB_LOG(WARNING) << L"PublishUac::onRemove. Can't find publication.";
    return;
  }
  publication->SetHandle(h);
  publication->OnRemove(status);
}

void PublishUac::onFailure(resip::ClientPublicationHandle h, const resip::SipMessage& status) {
  PUB_LOG(TRACE) << L"PublishUac::onFailure";
  const boost::shared_ptr<Publication> publication = PublicationOf(h);
  if (!publication) {
    PUB_LOG(WARNING) << L"PublishUac::onFailure. Can't find publication.";
    return;
  }
  publication->SetHandle(h);
  publication->OnFailure(status);
}

int PublishUac::onRequestRetry(resip::ClientPublicationHandle h, int retrySeconds, const resip::SipMessage& status) {
  PUB_LOG(TRACE) << L"PublishUac::onRequestRetry";
  const boost::shared_ptr<Publication> publication = PublicationOf(h);
  if (!publication) {
    PUB_LOG(WARNING) << L"PublishUac::onRequestRetry. Can't find publication.";
    return -1;
  }
  publication->SetHandle(h);
  return publication->OnRequestRetry(retrySeconds, status);
}

}  // namespace mdl
