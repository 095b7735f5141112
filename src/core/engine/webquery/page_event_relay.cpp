/*
 * Forwards page events from the notification centre to the notification channels, reading the JSON
 * only to learn the event type.
 */
#include "engine/webquery/page_event_relay.h"

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/inotification_centre.h"
#include "brisolutils/json_input.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/text_conversions.h"
#include "engine/rest/account_service_events.h"
#include "engine/webserver/notification_channel.h"

namespace mdl {

PageEventRelay::PageEventRelay(const boost::shared_ptr<INotificationCentre>& centre) {
  // The lambda holds a bare `this`; the scoped connection ends the subscription with the relay. A
  // null centre leaves it unconnected.
  if (centre) connection_ = centre->Connect([this](const auto& notification) { OnNotification(notification); });
}

PageEventRelay::~PageEventRelay() = default;

void PageEventRelay::OnNotification(const boost::shared_ptr<NotificationBase>& notification) {
  if (!notification || notification->GetName() != sdk::rest::kJavascriptEvent) return;
  const boost::any payload = notification->GetData();
  // The pointer form gives null for another payload type where the reference form would throw.
  const std::wstring* text = boost::any_cast<std::wstring>(&payload);
  if (!text) return;
  std::wstring type;
  try {
    // Bad JSON and a missing "eventType" both throw and drop the event.
    type = brisol::ReadJsonTree(*text).get<std::wstring>(L"eventType");
  } catch (const std::exception&) {
    return;
  }
  notifchannel::NotificationChannelManager::Instance()->Broadcast(brisol::WideToUtf8(type),
                                                                   brisol::WideToUtf8(*text));
}

}  // namespace mdl
