// Any bytes as a name-address: a parsed one writes a text that reads back
// to the same display name, URI and parameters.
#include <cstdint>
#include <cstdlib>

#include "resip/name_addr.h"
#include "resip/parse_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const resip::Data text(reinterpret_cast<const char*>(data), size);
  try {
    const resip::NameAddr nameAddr(text);
    const resip::Data written = resip::Data::from(nameAddr);
    const resip::NameAddr again(written);
    if (again.displayName() != nameAddr.displayName() || !(again.uri() == nameAddr.uri()) ||
        resip::Data::from(again) != written)
      std::abort();
  } catch (const resip::ParseException&) {
  }
  return 0;
}
