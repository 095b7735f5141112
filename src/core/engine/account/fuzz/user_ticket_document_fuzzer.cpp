// Any bytes as the tickets service's answer: reading never fails (what
// cannot be read leaves the document as far as it got) and always gives a
// document.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "brisolutils/logging.h"
#include "engine/account/user_ticket_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without the logging facility every record would go to the console.
  static const auto logging = brisol::Logging::Instance();
  const auto document = mdl::ParseUserTicketDocument(std::string(reinterpret_cast<const char*>(data), size));
  if (!document) std::abort();
  return 0;
}
