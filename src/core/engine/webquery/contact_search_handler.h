#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/webquery/javascript_query_result.h"

namespace mdl {
class ContactsProxy;
class IContactListManager;
class INotificationCentre;
class IUserAccount;
class RemoteListContact;
}  // namespace mdl

namespace sdk::rest {

// "contactSearchAPI": a page's search text goes to the account's contact
// list; its results come back as "searchResult" page events, and, while a
// result is shown, each found contact's line state as "lineStateUpdate" and
// its other changes as "contactUpdate" broadcasts to the web server's
// clients. Follows the results of every search, whoever started it, from
// the first query on. GUI thread.
class ContactSearchHandler : public mdl::IQueryHandler {
 public:
  // `account` gives the signed-in account or null; what it gives must
  // outlive the handler or the next query. Page events go to `centre`.
  ContactSearchHandler(std::function<mdl::IUserAccount*()> account,
                       boost::shared_ptr<mdl::INotificationCentre> centre);
  ~ContactSearchHandler() override;

  mdl::JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) override;
  void search(const std::wstring& text);
  // The number of found contacts followed now.
  std::size_t Followed() const { return holders_.size(); }

 private:
  class ContactHolder;

  // Follows the contact list of the account now signed in.
  void Bind();
  void onRemoteContactsChanged(const mdl::RemoteListContacts& added, const mdl::RemoteListContacts& removed);
  void Post(const std::string& text);

  std::function<mdl::IUserAccount*()> accountOf_;
  boost::shared_ptr<mdl::INotificationCentre> centre_;
  mdl::IUserAccount* account_ = nullptr;
  mdl::IContactListManager* manager_ = nullptr;
  std::unique_ptr<mdl::ContactsProxy> proxy_;
  mdl::IContactListManager::RemoteContactsChangedSignal::Connection listConnection_;
  std::vector<std::unique_ptr<ContactHolder>> holders_;
};

}  // namespace sdk::rest
