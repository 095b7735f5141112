#pragma once

// The stack side's bridge between SipMessage and sofia-sip's message form.
// Only the stack's own sources include this header; no engine header may.

#include <memory>

struct msg_s;

namespace resip {

class SipMessage;

namespace sofia {

struct MsgDeleter {
  void operator()(msg_s* msg) const;
};
// An owned sofia message (msg_t), destroyed with msg_destroy.
using MsgPtr = std::unique_ptr<msg_s, MsgDeleter>;

// The parser flags the stack gives sofia (NTATAG_SIPFLAGS): sofia's own,
// and the text of each received header kept beside its parsed form, from
// which fromSofia reads the message as it arrived.
extern const unsigned kReceiveFlags;

// A SipMessage from a sofia message (for example the request or response
// of a NUA event), with its source address when sofia knows one. The
// result owns copies of all its bytes and outlives `msg`. Throws
// ParseException when the message is not one a user agent may act on.
SipMessage fromSofia(msg_s* msg);

// A sofia message with the same text, to send or to take apart through
// sofia's sip_t (sip_object). Throws ParseException when sofia refuses it.
MsgPtr toSofia(const SipMessage& message);

}  // namespace sofia
}  // namespace resip
