/*
 * Runs a page's search through the account's contact list manager and reports what comes of it.
 * The query itself is answered with an empty success; the results travel separately, as events
 * posted when the manager signals a change. Each such change replaces the set of holders, which
 * then report changes of the single contacts. Bind has to run before anything else uses the
 * account, the manager or the proxy, so each search starts with it.
 */
#include "engine/webquery/contact_search_handler.h"

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/inotification_centre.h"
#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/rest/account_service_events.h"
#include "engine/subscription/presentity.h"
#include "engine/webquery/contacts_proxy.h"
#include "engine/webserver/notification_channel.h"

namespace sdk::rest {

namespace {

brisol::LogChannel s_searchLog(L"engine");

using SearchTree = boost::property_tree::wptree;
using Contacts = std::vector<boost::shared_ptr<mdl::Contact>>;

// The proxy builds its events from base class pointers, so the list is copied into that type.
Contacts AsContacts(const mdl::RemoteListContacts& found) { return Contacts(found.begin(), found.end()); }

}  // namespace

// Follows one found contact while its result is shown.
class ContactSearchHandler::ContactHolder {
 public:
  // The contact must not be null. The callbacks keep a bare pointer to this holder, so it must
  // stay at one address and its connections must not outlive it; that is why the handler owns
  // holders through unique_ptr.
  ContactHolder(ContactSearchHandler& handler, const boost::shared_ptr<mdl::RemoteListContact>& contact)
      : handler_(handler), contact_(contact) {
    changed_ = contact_->ConnectOnChanged([this] { onContactUpdate(); });
    dialogs_ = contact_->ConnectOnDialogsChanged([this] { onContactDialogUpdate(); });
    // A new presence document changes what the pages show of the contact,
    // though not the contact's identity or record.
    if (const boost::shared_ptr<mdl::Presentity> presentity = contact_->GetPresentity()) {
      presence_ = presentity->ConnectOnChanged([this] { onContactUpdate(); });
    }
  }

 private:
  // Line state goes to the notification centre, unlike the contact update below, which is
  // broadcast to the web server's channel.
  void onContactDialogUpdate() {
    BLOG_DEBUG(s_searchLog) << L"Updating Line State of Searched User.";
    if (!contact_->GetPresentity()) {
      BLOG_DEBUG(s_searchLog) << L"Not sending line state update for " << contact_->GetDisplayName()
                              << L" due to missing presence info.";
      return;
    }
    BLOG_DEBUG(s_searchLog) << L"Line State Update for Contact: " << contact_->GetDisplayName() << L" is "
                            << (contact_->HasActiveDialogs() ? L"in Call" : L"not in Call");
    handler_.Post(handler_.proxy_->BuildContactsEvent({contact_}, std::wstring(), L"lineStateUpdate"));
  }

  // The handler's proxy is there whenever a holder is: Bind makes it before the manager can report
  // results, and drops the holders before replacing it.
  void onContactUpdate() {
    if (!contact_->GetPresentity()) return;
    mdl::notifchannel::NotificationChannelManager::Instance()->Broadcast(
        "contactUpdate", handler_.proxy_->BuildContactsEvent({contact_}, std::wstring(), L"contactUpdate"));
  }

  ContactSearchHandler& handler_;
  boost::shared_ptr<mdl::RemoteListContact> contact_;
  mdl::Contact::ChangedSignal::Connection changed_;
  mdl::Contact::ChangedSignal::Connection dialogs_;
  mdl::Presentity::ChangedSignal::Connection presence_;
};

ContactSearchHandler::ContactSearchHandler(std::function<mdl::IUserAccount*()> account,
                                           boost::shared_ptr<mdl::INotificationCentre> centre)
    : accountOf_(std::move(account)), centre_(std::move(centre)) {}

// The holders refer back to this handler and use its proxy, so they go first, while both are still
// whole.
ContactSearchHandler::~ContactSearchHandler() {
  holders_.clear();
  listConnection_.reset();
}

// Does nothing while account and manager are the same as last time, so repeated searches keep
// their connection. With no account from the start it returns here and the proxy stays null, which
// is why search tests the account before using it.
void ContactSearchHandler::Bind() {
  mdl::IUserAccount* account = accountOf_ ? accountOf_() : nullptr;
  mdl::IContactListManager* manager = account ? account->GetContactListManager() : nullptr;
  if (account == account_ && manager == manager_) return;
  // Holders and the connection belong to the former list, so they are dropped before the pointers
  // change.
  holders_.clear();
  listConnection_.reset();
  account_ = account;
  manager_ = manager;
  proxy_ = std::make_unique<mdl::ContactsProxy>(account_);
  if (manager_) {
    listConnection_ = manager_->ConnectOnRemoteContactsChanged(
        [this](const mdl::RemoteListContacts& added, const mdl::RemoteListContacts& removed) {
          onRemoteContactsChanged(added, removed);
        });
  }
}

// Only a missing text is an error. An empty one is passed on to the manager as a search.
mdl::JavascriptQueryResult ContactSearchHandler::handleRequest(const SearchTree& query) {
  const boost::optional<std::wstring> text = query.get_optional<std::wstring>(L"event.query");
  if (!text) return mdl::JavascriptQueryResult(1, L"Invalid Query");
  try {
    search(*text);
  } catch (const std::exception& error) {
    BLOG_ERROR(s_searchLog) << L"Search for " << *text << L" failed: " << brisol::Utf8ToWide(error.what());
    return mdl::JavascriptQueryResult(1, L"Internal error");
  }
  return mdl::JavascriptQueryResult(std::wstring());
}

void ContactSearchHandler::search(const std::wstring& text) {
  BLOG_DEBUG(s_searchLog) << L"Search for: " << text;
  Bind();
  // Contacts of the former result stop reporting as soon as a new search is asked for, even if it
  // then can't run because nobody is signed in.
  holders_.clear();
  if (!account_ || !account_->IsSignedIn() || !manager_) return;
  if (!text.empty() && text == manager_->GetCurrentQuery()) {
    // The manager holds this search's results already: the page gets them
    // now, and the followers come back with the next change.
    Contacts found;
    // With an empty search filter the page still gets its event, but with no contacts in it.
    if (!manager_->GetSearchFilter().empty()) found = AsContacts(manager_->GetRemoteContacts());
    Post(proxy_->BuildContactsEvent(found, text, L"searchResult"));
  }
  // Also called after a repeated search was answered from the results at hand.
  manager_->Search(text);
}

// The page gets the whole result list each time, not the difference: if one contact joins three,
// the event holds four and four holders are made anew. What was removed is only logged.
void ContactSearchHandler::onRemoteContactsChanged(const mdl::RemoteListContacts& added,
                                                   const mdl::RemoteListContacts& removed) {
  BLOG_DEBUG(s_searchLog) << L"Handler Remote Contacts updated: Added: " << added.size()
                          << L" / Removed: " << removed.size();
  holders_.clear();
  const std::wstring query = manager_->GetCurrentQuery();
  BLOG_DEBUG(s_searchLog) << L"Result for search query: " << query;
  // Kept as a list of its own, so the loop below doesn't depend on the manager's list staying the
  // same while records are requested.
  const mdl::RemoteListContacts results = manager_->GetRemoteContacts();
  Post(proxy_->BuildContactsEvent(AsContacts(results), query, L"searchResult"));
  for (const boost::shared_ptr<mdl::RemoteListContact>& contact : results) {
    if (!contact) continue;
    // The holder comes before the request for the record, so that it is already listening when the
    // change arrives. A change that only removes contacts requests nothing.
    holders_.push_back(std::make_unique<ContactHolder>(*this, contact));
    // Loads the full record, which reaches the pages as a contact update.
    if (!added.empty()) contact->GetContactInfo(mdl::Contact::Full);
  }
  BLOG_DEBUG(s_searchLog) << L"Handler Remote Contacts pushed: " << holders_.size();
}

// Without a notification centre the event is dropped silently.
void ContactSearchHandler::Post(const std::string& text) {
  if (centre_) centre_->Post(boost::make_shared<mdl::NotificationBase>(kJavascriptEvent, brisol::Utf8ToWide(text)));
}

}  // namespace sdk::rest
