// Any bytes as a CTI call list: reading never fails, and every call it gives
// can be read and logged.
#include <sstream>

#include <boost/property_tree/ptree.hpp>

#include "fuzz_body.h"
#include "sip_manager/bodies/cti_call_info_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = bodyfuzz::Received<mdl::CTICallInfoContents>(data, size);
  (void)body.GetVersion();
  for (const auto& call : body.GetCalls()) {
    std::wostringstream text;
    text << *call;
    (void)call->GetAnswerDeviceIds(L"own");
    (void)call->GetRawCall().size();
  }
  return 0;
}
