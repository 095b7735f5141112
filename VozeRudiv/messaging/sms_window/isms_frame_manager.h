#pragma once

#include "contacts/contact_list/icontact_sms_windows.h"

namespace gui {

// How the rest of the program opens SMS windows: one per contact, or one
// for a group of contacts (the two of the contact list's interface), and
// closes them. GUI thread.
class ISmsFrameManager : public IContactSmsWindows {
 public:
  // Destroys every window of a single contact.
  virtual void CloseAllSmsFrames() = 0;
};

}  // namespace gui
