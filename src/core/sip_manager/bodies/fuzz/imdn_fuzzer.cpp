// Any bytes as a delivery notification: reading never fails, and once
// written from its model the notification reads and writes back unchanged.
#include <cstdlib>

#include "fuzz_body.h"
#include "sip_manager/bodies/disposition_notification_contents.h"

namespace {

using Body = DispositionNotificationContents;

std::string ReadAndWrite(const std::string& bytes) {
  const auto body = bodyfuzz::Received<Body>(bytes);
  (void)body.GetMessageId();
  Body::DispositionStatus status;
  (void)body.GetDeliveryNotification(status);
  return bodyfuzz::Written(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto written = ReadAndWrite(std::string(reinterpret_cast<const char*>(data), size));
  const auto again = ReadAndWrite(written);
  if (ReadAndWrite(again) != again) std::abort();
  return 0;
}
