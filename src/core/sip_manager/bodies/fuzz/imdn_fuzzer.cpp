// Any bytes as a delivery notification: reading never fails, and once
// written from its model the notification reads and writes back unchanged.
#include "fuzz_body.h"
#include "sip_manager/bodies/disposition_notification_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Body = DispositionNotificationContents;
  bodyfuzz::CheckWrittenFormIsStable<Body>(data, size, [](const Body& body) {
    (void)body.GetMessageId();
    Body::DispositionStatus status;
    (void)body.GetDeliveryNotification(status);
  });
  return 0;
}
