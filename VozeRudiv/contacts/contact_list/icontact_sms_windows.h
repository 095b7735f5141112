#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {
class Contact;
}

namespace gui {

// The SMS windows as the contact list opens them: one per contact (a row's
// button, the attendant key), or one for a group (a heading's button, the
// main window's "Send message to listed contacts"). The SMS windows' manager
// implements it. GUI thread.
class IContactSmsWindows {
 public:
  virtual ~IContactSmsWindows() = default;
  // Brings the contact's SMS window forward, or opens one with `text` as
  // its message (an open window keeps its own). `extra` is not used.
  virtual void OpenSmsFrame(const boost::shared_ptr<mdl::Contact>& contact, const std::wstring& extra,
                            const std::wstring& text) = 0;
  // A new window for the contacts, in their order.
  virtual void OpenSmsGroupFrame(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts) = 0;
};

}  // namespace gui
