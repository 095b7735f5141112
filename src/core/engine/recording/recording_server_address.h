#pragma once

#include <string>

namespace resip {
class NameAddr;
}

namespace mdl {

// Reads the recording server's address (the configuration's "recording-uri")
// into `out`. False when the text is no SIP or SIPS name-address with a host:
// a leg is never placed to an address that cannot carry a call.
bool ParseRecordingServerAddress(const std::wstring& text, resip::NameAddr& out);

}  // namespace mdl
