/*
 * Parses the text into a local and copies it to `out` only after the scheme and host checks, so a
 * false return leaves `out` unchanged.
 */
#include "engine/recording/recording_server_address.h"

#include "brisolutils/text_conversions.h"
#include "resip/name_addr.h"
#include "resip/parse_exception.h"

namespace mdl {

bool ParseRecordingServerAddress(const std::wstring& text, resip::NameAddr& out) {
  try {
    resip::NameAddr parsed{resip::Data(brisol::WideToUtf8(text))};
    const resip::Uri& uri = parsed.uri();
    if ((uri.scheme() != "sip" && uri.scheme() != "sips") || uri.host().empty()) return false;
    out = parsed;
    return true;
  } catch (const resip::ParseException&) {
    return false;
  }
}

}  // namespace mdl
