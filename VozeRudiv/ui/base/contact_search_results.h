#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {
class IContact;
}

namespace gui {

// The contact list's current search as a window shows it: the contact made
// from the typed text (a number, say), the matches among the user's own
// contacts and those of the directory.
struct ContactSearchResults {
  boost::shared_ptr<mdl::IContact> directEntry;
  std::vector<boost::shared_ptr<mdl::IContact>> local;
  std::vector<boost::shared_ptr<mdl::IContact>> directory;
};

}  // namespace gui
