#include "sip_manager/refer_uas.h"

#include <memory>

#include <boost/shared_ptr.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "resip/contents.h"
#include "resip/dum/app_dialog_set.h"
#include "resip/sip_message.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/session.h"

namespace mdl {

void ReferUas::onRefresh(resip::ServerSubscriptionHandle h, const resip::SipMessage&) {
  const boost::shared_ptr<Session> session = SessionOfUsage(h);
  if (!session || !session->GetReferBody()) {
    BLOG_INFO(brisol::log_channel::session) << L"ReferUas::onRefresh, nothing to notify; refusing the refresh.";
    h->send(h->reject(500));
    return;
  }
  // The body is the session's; the NOTIFY about to be sent replaces it.
  const std::unique_ptr<resip::Contents> last = session->GetReferBody()->clone();
  h->send(h->accept(202));
  if (h.isValid()) h->update(last.get());
}

void ReferUas::onReadyToSend(resip::ServerSubscriptionHandle h, resip::SipMessage& msg) {
  if (!msg.isRequest()) return;
  if (const boost::shared_ptr<Session> session = SessionOfUsage(h)) {
    try {
      session->SetReferBody(msg.getContents());
    } catch (const std::exception& e) {
      BLOG_WARNING(brisol::log_channel::session) << L"ReferUas::onReadyToSend: " << brisol::Utf8ToWide(e.what());
    }
  }
}

void ReferUas::onTerminated(resip::ServerSubscriptionHandle h) {
  if (const boost::shared_ptr<Session> session = SessionOfUsage(h)) session->SetReferBody(nullptr);
}

}  // namespace mdl
