// Any bytes as an SDP body: a body that parses writes one that parses, and
// writing that again gives the same text.
#include <cstdint>
#include <cstdlib>

#include "resip/parse_exception.h"
#include "resip/sdp_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const resip::Data text(reinterpret_cast<const char*>(data), size);
  try {
    resip::SdpContents sdp(resip::HeaderFieldValue(text), resip::SdpContents::getStaticType());
    for (const auto& medium : sdp.session().media()) {
      (void)medium.getConnections();
      (void)medium.getValues("sendrecv");
    }
    const resip::Data written = sdp.getBodyData();
    resip::SdpContents again(resip::HeaderFieldValue(written), resip::SdpContents::getStaticType());
    again.session();
    if (again.getBodyData() != written) std::abort();
  } catch (const resip::ParseException&) {
  }
  return 0;
}
