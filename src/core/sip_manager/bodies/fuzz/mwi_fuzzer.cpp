// Any bytes as a message summary: reading fails with the body's exception or
// a conversion error, or gives the summaries.
#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "fuzz_body.h"
#include "sip_manager/bodies/mwi_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = bodyfuzz::Received<mdl::MwiContents>(data, size);
  try {
    (void)body.HasMessagesWaiting();
  } catch (const mdl::MwiParseException&) {
  } catch (const boost::bad_lexical_cast&) {
  }
  mdl::MessageSummary summary;
  (void)body.GetVoiceMessages(summary);
  return 0;
}
