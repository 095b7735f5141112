#pragma once

#include "resip/dum/handles.h"

namespace resip {

class SipMessage;

// Responses to a dialog set's INVITE that belong to no dialog yet. Optional:
// without one installed they are dropped (they create no session).
class DialogSetHandler {
 public:
  virtual ~DialogSetHandler() = default;
  // The 100 (Trying) to the INVITE that opened the set.
  virtual void onTrying(AppDialogSetHandle h, const SipMessage& msg) = 0;
  // A provisional response without a To-tag, which creates no dialog.
  virtual void onNonDialogCreatingProvisional(AppDialogSetHandle h, const SipMessage& msg) = 0;
};

}  // namespace resip
