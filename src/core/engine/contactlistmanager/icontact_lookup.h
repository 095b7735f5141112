#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {

class ListContact;
class RemoteListContact;

typedef std::vector<boost::shared_ptr<RemoteListContact>> RemoteListContacts;
typedef std::vector<boost::shared_ptr<ListContact>> ListContacts;

// What a look-up of a contact by its address reads (the web API's contact
// and call queries): the entries of the server's list and the desktop
// store's records matching the search text. The account hands out its
// contact list for it. GUI thread.
class IContactLookup {
 public:
  virtual ~IContactLookup() = default;

  // In URI order; in entry-id order.
  virtual RemoteListContacts GetRemoteContacts() = 0;
  virtual ListContacts GetLocalContacts() = 0;
};

}  // namespace mdl
