#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace Json {
class StyledWriter;
}

namespace mdl {

class Contact;
class IUserAccount;

// The JSON text of the contact events pages receive ("searchResult",
// "lineStateUpdate", "contactUpdate"): typed values, members in key order,
// UTF-8. GUI thread.
class ContactsProxy {
 public:
  // `account` (for the configuration's activities) may be null and must
  // outlive the proxy.
  explicit ContactsProxy(IUserAccount* account);
  ~ContactsProxy();
  ContactsProxy(const ContactsProxy&) = delete;
  ContactsProxy& operator=(const ContactsProxy&) = delete;

  // {"contacts": {"query", "contact": [...] or null}, "eventType"}; a
  // contact gone already is a null element, an empty event type is left out.
  std::string BuildContactsEvent(const std::vector<boost::shared_ptr<Contact>>& contacts, const std::wstring& query,
                                 const std::wstring& eventType);

 private:
  IUserAccount* account_;
  std::unique_ptr<Json::StyledWriter> writer_;
};

}  // namespace mdl
