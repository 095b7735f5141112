// Any bytes as a SIP message: parsing either throws ParseException or gives
// a message whose every typed header and body can be read without a crash,
// and whose written form parses again. The same bytes go the receive path
// too: sofia's parse, and the program's message made from the text sofia
// kept of it.
#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "resip/parse_exception.h"
#include "resip/sip_message.h"
#include "resip/sofia_message.h"

namespace {

template <typename H>
void touch(const resip::SipMessage& m, const H& h);

void touchAll(const resip::SipMessage& message) {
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
}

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
      touchAll(message);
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
  const resip::sofia::MsgPtr msg(msg_make(sip_default_mclass(), static_cast<int>(resip::sofia::kReceiveFlags), data,
                                          static_cast<ssize_t>(size)));
  if (msg && !msg_has_error(msg.get()) && sip_object(msg.get())) {
    try {
      touchAll(resip::sofia::fromSofia(msg.get()));
    } catch (const resip::ParseException&) {
    }
  }
  return 0;
}
