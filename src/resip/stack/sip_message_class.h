#pragma once
// The message class sofia's agent reads SIP with. Internal to the SIP layer
// (it pulls in sofia's headers).

#include <sofia-sip/msg_types.h>

namespace resip {
namespace sofia {

// sofia's SIP message class with two changes:
// - a request line's (and CSeq's) method may be any token RFC 3261 allows.
//   sofia's own parser takes only URL characters in a method it does not
//   know, so a request whose method holds a '+' or a '`' was read as no SIP
//   at all, never answered, and the rest of its connection went unread;
//   with this class it gets the 501 (with Allow) of any method the stack
//   does not know;
// - a response whose end cannot be found (no Content-Length, or one that
//   cannot be read or is over the largest message sofia reads) has its
//   connection closed (unreadable_streams.h).
// Made once, kept for the process.
const msg_mclass_t* MessageClass();

}  // namespace sofia
}  // namespace resip
