#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {
class Contact;
}

namespace gui {

// How the rest of the program opens SMS windows: one per contact, or one
// for a group of contacts. GUI thread.
class ISmsFrameManager {
 public:
  virtual ~ISmsFrameManager() = default;
  // Brings the contact's SMS window forward, or opens one with `text` as
  // its message (an open window keeps its own). `extra` is not used.
  virtual void OpenSmsFrame(const boost::shared_ptr<mdl::Contact>& contact, const std::wstring& extra,
                            const std::wstring& text) = 0;
  // A new window for the contacts, in their order.
  virtual void OpenSmsGroupFrame(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts) = 0;
  // Destroys every window of a single contact.
  virtual void CloseAllSmsFrames() = 0;
};

}  // namespace gui
