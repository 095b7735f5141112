// Any bytes as a conference-info document: reading fails with
// XMLSAX::ParseException or gives users that can all be read.
#include "fuzz_body.h"
#include "sip_manager/xml/xml_exceptions.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto event = bodyfuzz::Received<mdl::AdHocConfEvent>(data, size);
  try {
    (void)event.GetVersion();
  } catch (const XMLSAX::Exception&) {
    return 0;
  }
  for (const auto& [entity, user] : event.GetUsers()) (void)user.endpoints.size();
  return 0;
}
