/*
 * Takes a dialog set's id from a message's Call-ID and From tag, and prints ids with dashes
 * between their parts.
 */
#include "resip/dialog_id.h"

#include <ostream>

#include "resip/parse_exception.h"
#include "resip/sip_message.h"

namespace resip {

DialogSetId::DialogSetId(const SipMessage& message) {
  try {
    if (!message.exists(h_CallId) || !message.exists(h_From)) return;
    const NameAddr& from = message.header(h_From);
    if (!from.exists(p_tag)) return;
    // Stored before the tag is read; should that read throw, the catch block resets the whole id,
    // so no half-filled one remains.
    callId_ = message.header(h_CallId).value();
    tag_ = from.param(p_tag);
  } catch (const ParseException&) {
    *this = DialogSetId();
  }
}

std::ostream& operator<<(std::ostream& out, const DialogSetId& id) { return out << id.getCallId() << '-' << id.getLocalTag(); }

std::ostream& operator<<(std::ostream& out, const DialogId& id) {
  return out << id.getDialogSetId() << '-' << id.getRemoteTag();
}

}  // namespace resip
