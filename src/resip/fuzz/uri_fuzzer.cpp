// Any bytes as a URI: a parsed URI writes a text that parses to an equal URI.
#include <cstdint>
#include <cstdlib>

#include "resip/parse_exception.h"
#include "resip/sip_message.h"
#include "resip/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const resip::Data text(reinterpret_cast<const char*>(data), size);
  try {
    const resip::Uri uri(text);
    (void)uri.getAor();
    if (uri.hasEmbedded()) (void)resip::Data::from(uri.embedded().brief());
    const resip::Data written = resip::Data::from(uri);
    const resip::Uri again(written);
    if (!(again == uri) || resip::Data::from(again) != written) std::abort();
  } catch (const resip::ParseException&) {
  }
  return 0;
}
