#pragma once
// The message class sofia's agent reads SIP with. Internal to the SIP layer
// (it pulls in sofia's headers).

#include <sofia-sip/msg_types.h>

namespace resip {
namespace sofia {

// sofia's SIP message class with one change: a request line's method may
// be any token RFC 3261 allows. sofia's own parser takes only URL
// characters in a method it does not know, so a request whose method holds
// a '+' or a '`' was read as no SIP at all, never answered, and the rest of
// its connection went unread; with this class it gets the 501 (with Allow)
// of any method the stack does not know. Made once, kept for the process.
const msg_mclass_t* MessageClass();

}  // namespace sofia
}  // namespace resip
