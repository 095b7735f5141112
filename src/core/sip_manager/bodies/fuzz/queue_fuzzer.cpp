// Any bytes as queue statistics: reading fails with the body's exception or
// a conversion error, or gives queues.
#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "fuzz_body.h"
#include "sip_manager/bodies/queue_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = bodyfuzz::Received<mdl::QueueContents>(data, size);
  try {
    (void)body.GetQueues();
  } catch (const mdl::QueueContents::Exception&) {
  } catch (const boost::bad_lexical_cast&) {
  }
  (void)body.GetTimestamp();
  return 0;
}
