// Any bytes as a SIP message: parsing either throws ParseException or gives
// a message whose every typed header and body can be read without a crash,
// and whose written form parses again.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "resip/parse_exception.h"
#include "resip/sip_message.h"

namespace {

template <typename H>
void touch(const resip::SipMessage& m, const H& h) {
  try {
    if (m.exists(h)) {
      std::ostringstream out;
      if constexpr (H::multi) {
        for (const auto& value : m.header(h)) out << value;
      } else {
        out << m.header(h);
      }
    }
  } catch (const resip::ParseException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const resip::Data wire(reinterpret_cast<const char*>(data), size);
  for (const bool fragment : {false, true}) {
    try {
      const resip::SipMessage message = fragment ? resip::SipMessage::parseFragment(wire) : resip::SipMessage::parse(wire);
#define RESIP_TOUCH(Class, object, Enum, Value, Multi) touch(message, resip::object);
      RESIP_HEADER_LIST(RESIP_TOUCH)
#undef RESIP_TOUCH
      (void)message.brief();
      if (resip::Contents* body = message.getContents()) {
        try {
          (void)body->getBodyData();
          body->checkParsed();
          (void)body->getBodyData();
        } catch (const resip::ParseException&) {
        }
      }
      if (!fragment) {
        // What we write must read again: a message we forward or answer
        // from must not become one we could not parse.
        const resip::Data written = resip::Data::from(message);
        try {
          (void)resip::SipMessage::parse(written);
        } catch (const resip::ParseException&) {
          std::abort();
        }
      }
    } catch (const resip::ParseException&) {
    }
  }
  return 0;
}
