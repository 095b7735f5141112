/*
 * Publishes one event state through sofia and reports the outcome to the handler for the request's
 * event package. First sends, updates and retries all work from the stored request_, so a retry
 * carries the latest body. dispatch() acts on final answers only: a challenge is tried first, then
 * success or removal is reported, then a retry is offered, and last comes failure. A removal, a
 * failure or an immediate end deletes the usage.
 */
#include "resip/dum/client_publication.h"

#include <sofia-sip/sip_tag.h>

#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/dum_internal.h"
#include "resip/dum/user_profile.h"

namespace resip {

ClientPublication::ClientPublication(DialogUsageManager& dum, dum::DialogSet& dialogSet, const SipMessage& request)
    : BaseUsage(dum, dialogSet), request_(request), retry_(dum.manager().timers) {}

void ClientPublication::send() {
  const std::string target = Data::from(request_.header(h_RequestLine).uri()).str();
  dum::TagList tags(request_, {Headers::To, Headers::From, Headers::Contact});
  nua_publish(mDialogSet.handle(), NUTAG_URL(target.c_str()), TAG_NEXT(tags.get()));
}

void ClientPublication::update(const Contents* body) {
  request_.setContents(body);
  // sofia adds the entity tag it holds; an old one from the caller must go.
  request_.remove(h_SIPIfMatch);
  send();
}

void ClientPublication::end(bool immediate) {
  if (immediate) {
    destroy();
    return;
  }
  nua_unpublish(mDialogSet.handle(), TAG_END());
}

void ClientPublication::dispatch(const sofia::Event& event) {
  if ((event.event != nua_r_publish && event.event != nua_r_unpublish) || event.status < 200) return;
  dum::Manager& manager = mDum.manager();
  const dum::SavedEvent saved(manager.nua());
  const SipMessage response = dum::ResponseOf(saved, event);
  if (dum::AnswerChallenge(manager, mDialogSet.handle(), *getUserProfile(), request_, response, event,
                           authAnswered_)) {
    return;
  }
  ClientPublicationHandler* h = manager.clientPublicationHandler(request_.header(h_Event).value());
  // The handle outlives the usage: a handler may end it inside a callback, so isValid() is checked
  // before this object is touched again.
  const ClientPublicationHandle self = getHandle();
  if (event.status < 300) {
    if (event.event == nua_r_unpublish) {
      if (h) h->onRemove(self, response);
      if (self.isValid()) destroy();
    } else if (h) {
      h->onSuccess(self, response);
    }
    return;
  }
  const int seconds = response.exists(h_RetryAfter) ? static_cast<int>(response.header(h_RetryAfter).value()) : 0;
  // Only a failed PUBLISH may be retried; a failed removal gets -1 and goes on to onFailure.
  // Without Retry-After the handler is told 0 seconds.
  const int retry = h && event.event == nua_r_publish ? h->onRequestRetry(self, seconds, response) : -1;
  if (!self.isValid()) return;
  if (dum::RetryAsAsked(retry, retry_, [this] { send(); })) return;
  if (h) h->onFailure(self, response);
  if (self.isValid()) destroy();
}

}  // namespace resip
