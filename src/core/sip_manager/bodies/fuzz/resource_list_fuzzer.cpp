// Any bytes as resource list meta-information: reading fails with
// XMLSAX::ParseException or gives resources that can all be read.
#include "fuzz_body.h"
#include "sip_manager/xml/xml_exceptions.h"
#include "sip_manager/bodies/resource_list_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto body = bodyfuzz::Received<mdl::ResourceListContents>(data, size);
  try {
    (void)body.GetVersion();
  } catch (const XMLSAX::Exception&) {
    return 0;
  }
  resip::Uri related;
  (void)body.GetRelated(related);
  for (const auto& [uri, resource] : body.GetResources()) {
    (void)resip::Data::from(uri);
    for (const auto& [id, instance] : resource.GetInstances()) (void)instance.GetState();
  }
  return 0;
}
