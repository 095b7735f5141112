#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/contactmanager/contact_documents.h"
#include "engine/contactmanager/icontact_status_request.h"

namespace mdl {

class Contact;

namespace contact {

// The user's personal contacts, the server's information about a contact,
// a contact's status and the buddy list, over the server's REST API. Each
// operation sends one exchange (a read that is pending already is joined)
// and reports once, later, on the GUI thread, with the HTTP status (the
// transfer code when no answer came) and the answer's document. The
// returned connection only ties the caller's slot: dropping it does not
// stop the exchange.
class IContactManager {
 public:
  typedef Signal<void(long, boost::shared_ptr<ContactDocument>)> ContactSignal;
  typedef Signal<void(long, boost::shared_ptr<ServerContactDocument>)> ServerContactSignal;
  typedef Signal<void(long, boost::shared_ptr<DocumentObject>)> BuddySignal;
  typedef Signal<void(boost::shared_ptr<ContactDocument>)> ChangedSignal;
  typedef Signal<void(std::wstring)> DeletedSignal;

  virtual ~IContactManager() = default;

  // A personal contact was created, deleted (its id) or updated here.
  virtual ChangedSignal::Connection ConnectContactCreated(const ChangedSignal::Slot& slot) = 0;
  virtual DeletedSignal::Connection ConnectContactDeleted(const DeletedSignal::Slot& slot) = 0;
  virtual ChangedSignal::Connection ConnectContactUpdated(const ChangedSignal::Slot& slot) = 0;

  virtual ContactSignal::Connection GetPersonalContact(const std::wstring& id, const ContactSignal::Slot& slot) = 0;
  virtual ContactSignal::Connection CreatePersonalContact(const boost::shared_ptr<ContactDocument>& document,
                                                          const ContactSignal::Slot& slot) = 0;
  virtual ContactSignal::Connection UpdatePersonalContact(const boost::shared_ptr<ContactDocument>& document,
                                                          const ContactSignal::Slot& slot) = 0;
  virtual ContactSignal::Connection DeletePersonalContact(const std::wstring& id, const ContactSignal::Slot& slot) = 0;
  // The contact list entry's personal contact, by its presentity's URI.
  virtual ContactSignal::Connection DeletePersonalContact(const boost::shared_ptr<Contact>& contact,
                                                          const ContactSignal::Slot& slot) = 0;
  virtual ServerContactSignal::Connection GetServerContact(const std::wstring& id,
                                                           const ServerContactSignal::Slot& slot) = 0;
  // Nothing is sent until its Get or Set.
  virtual boost::shared_ptr<IContactStatusRequest> CreateContactStatusRequest(const std::wstring& id) = 0;
  // An empty id sends nothing and returns an empty connection.
  virtual BuddySignal::Connection AddToBuddylist(const std::wstring& id, const BuddySignal::Slot& slot) = 0;
  virtual BuddySignal::Connection RemoveFromBuddylist(const std::wstring& id, const BuddySignal::Slot& slot) = 0;
  virtual BuddySignal::Connection IsInBuddylist(const std::wstring& id, const BuddySignal::Slot& slot) = 0;
};

}  // namespace contact
}  // namespace mdl
