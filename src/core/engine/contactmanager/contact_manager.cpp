#include "engine/contactmanager/contact_manager.h"

#include <exception>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/contact/contact.h"
#include "engine/contactmanager/contact_requests.h"
#include "engine/contactmanager/contact_status_request.h"
#include "engine/http/http_manager.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/orvelapi/iapi_access.h"
#include "engine/subscription/presentity.h"

namespace mdl {
namespace contact {

namespace {

enum BuddyVerb { kPost, kDelete, kGet };

}  // namespace

boost::shared_ptr<ContactManager> ContactManager::Create(const boost::weak_ptr<HttpManager>& httpManager,
                                                         const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess) {
  return Create(httpManager, apiAccess, GlibTimerSource());
}

boost::shared_ptr<ContactManager> ContactManager::Create(const boost::weak_ptr<HttpManager>& httpManager,
                                                         const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess,
                                                         ITimerSource& timers) {
  return boost::shared_ptr<ContactManager>(new ContactManager(httpManager, apiAccess, timers));
}

ContactManager::ContactManager(const boost::weak_ptr<HttpManager>& httpManager,
                               const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess, ITimerSource& timers)
    : httpManager_(httpManager),
      apiAccess_(apiAccess),
      timers_(timers),
      queue_(orvelapi::ApiRequestQueue::Create(boost::weak_ptr<IHttpManager>(httpManager.lock()), nullptr, timers)) {}

ContactManager::~ContactManager() {
  // The requests first: their exchanges go with them.
  pending_.clear();
}

void ContactManager::DoStart() { started_ = true; }

void ContactManager::DoStop() {
  if (!started_) return;
  started_ = false;
  pending_.clear();
}

ContactManager::ChangedSignal::Connection ContactManager::ConnectContactCreated(const ChangedSignal::Slot& slot) {
  return created_.Connect(slot);
}

ContactManager::DeletedSignal::Connection ContactManager::ConnectContactDeleted(const DeletedSignal::Slot& slot) {
  return deleted_.Connect(slot);
}

ContactManager::ChangedSignal::Connection ContactManager::ConnectContactUpdated(const ChangedSignal::Slot& slot) {
  return updated_.Connect(slot);
}

void ContactManager::Remove(const std::wstring& key, const RequestObject* request) {
  const auto found = pending_.find(key);
  if (found != pending_.end() && found->second.get() == request) pending_.erase(found);
}

std::wstring ContactManager::Url(const wchar_t* path, const std::wstring* id, bool withUser) const {
  const boost::shared_ptr<orvelapi::IApiAccess> access = apiAccess_.lock();
  if (!access) return std::wstring();
  std::wstring url = access->GetBaseUrl() + path + brisol::UrlEscape(access->GetDomain(), true);
  if (withUser) url += L"/" + brisol::UrlEscape(access->GetUserId(), true);
  if (id) url += L"/" + brisol::UrlEscape(*id, true);
  return url + L"?t=" + brisol::UrlEscape(access->GetTicket(), true);
}

std::wstring ContactManager::NextSerial() { return std::to_wstring(++serial_); }

template <class Request>
typename Request::ResultSignal::Connection ContactManager::Join(const std::wstring& key,
                                                                const typename Request::ResultSignal::Slot& slot) {
  const auto found = pending_.find(key);
  if (found == pending_.end()) return typename Request::ResultSignal::Connection();
  Request* pending = dynamic_cast<Request*>(found->second.get());
  return pending ? pending->Connect(slot) : typename Request::ResultSignal::Connection();
}

template <class Request>
typename Request::ResultSignal::Connection ContactManager::Launch(const boost::shared_ptr<Request>& request,
                                                                 const typename Request::ResultSignal::Slot& slot,
                                                                 const std::function<void(Request&)>& verb) {
  const auto connection = request->Connect(slot);
  pending_[request->GetKey()] = request;
  verb(*request);
  return connection;
}

ContactManager::ContactSignal::Connection ContactManager::PersonalContact(int mode, const std::wstring& key,
                                                                          const std::wstring& id,
                                                                          const std::wstring& url,
                                                                          const std::string& body,
                                                                          const ContactSignal::Slot& slot) {
  const auto request = boost::make_shared<ContactRequest>(*this, key, *queue_, url, id);
  return Launch<ContactRequest>(request, slot, [mode, &body, &url](ContactRequest& r) {
    if (url.empty()) {
      // No account to ask for: answered from here, later.
      r.FailLater(0);
    } else if (mode == ContactRequest::Read) {
      r.Get();
    } else if (mode == ContactRequest::Create) {
      r.Post(body);
    } else if (mode == ContactRequest::Update) {
      r.Put(body);
    } else {
      r.Delete();
    }
  });
}

ContactManager::ContactSignal::Connection ContactManager::GetPersonalContact(const std::wstring& id,
                                                                             const ContactSignal::Slot& slot) {
  const std::wstring key = L"PersonalContact-" + id;
  if (auto joined = Join<ContactRequest>(key, slot)) return joined;
  return PersonalContact(ContactRequest::Read, key, id, Url(L"/api/personal_contacts/user/", &id, true),
                         std::string(), slot);
}

ContactManager::ContactSignal::Connection ContactManager::CreatePersonalContact(
    const boost::shared_ptr<ContactDocument>& document, const ContactSignal::Slot& slot) {
  return PersonalContact(ContactRequest::Create, NextSerial(), std::wstring(),
                         Url(L"/api/personal_contacts/user/", nullptr, true),
                         document ? WriteContactDocument(*document) : std::string(), slot);
}

ContactManager::ContactSignal::Connection ContactManager::UpdatePersonalContact(
    const boost::shared_ptr<ContactDocument>& document, const ContactSignal::Slot& slot) {
  const std::wstring id = document ? document->contactId : std::wstring();
  return PersonalContact(ContactRequest::Update, NextSerial(), id, Url(L"/api/personal_contacts/user/", &id, true),
                         document ? WriteContactDocument(*document) : std::string(), slot);
}

ContactManager::ContactSignal::Connection ContactManager::DeletePersonalContact(const std::wstring& id,
                                                                                const ContactSignal::Slot& slot) {
  return PersonalContact(ContactRequest::Remove, NextSerial(), id, Url(L"/api/personal_contacts/user/", &id, true),
                         std::string(), slot);
}

ContactManager::ContactSignal::Connection ContactManager::DeletePersonalContact(
    const boost::shared_ptr<Contact>& contact, const ContactSignal::Slot& slot) {
  const boost::shared_ptr<Presentity> presentity = contact ? contact->GetPresentity() : nullptr;
  if (!presentity) {
    // Nothing on the server names a contact without a list entry.
    const auto request =
        boost::make_shared<ContactRequest>(*this, NextSerial(), *queue_, std::wstring(), std::wstring());
    return Launch<ContactRequest>(request, slot, [](ContactRequest& r) { r.FailLater(404); });
  }
  const resip::Uri uri = presentity->GetUri();
  return DeletePersonalContact(brisol::Widen(uri.user().str() + "@" + uri.host().str()), slot);
}

ContactManager::ServerContactSignal::Connection ContactManager::GetServerContact(
    const std::wstring& id, const ServerContactSignal::Slot& slot) {
  const std::wstring key = L"ServerContact-" + id;
  if (auto joined = Join<ServerContactRequest>(key, slot)) return joined;
  const std::wstring url = Url(L"/api/contacts/info/", &id, false);
  const auto request = boost::make_shared<ServerContactRequest>(*this, key, *queue_, url, id);
  return Launch<ServerContactRequest>(request, slot, [&url](ServerContactRequest& r) {
    if (url.empty()) {
      r.FailLater(0);
    } else {
      r.Get();
    }
  });
}

boost::shared_ptr<IContactStatusRequest> ContactManager::CreateContactStatusRequest(const std::wstring& id) {
  return boost::make_shared<ContactStatusRequest>(queue_, id, Url(L"/api/contacts/update/", &id, true));
}

ContactManager::BuddySignal::Connection ContactManager::Buddy(const wchar_t* kind, int verb, const std::wstring& id,
                                                              const BuddySignal::Slot& slot) {
  if (id.empty()) return BuddySignal::Connection();
  const std::wstring key = std::wstring(kind) + L"-" + id;
  if (auto joined = Join<FavoriteRequest>(key, slot)) return joined;
  const std::wstring url = Url(L"/api/buddy_list/", &id, true);
  boost::shared_ptr<FavoriteRequest> request;
  try {
    if (url.empty()) throw std::runtime_error("the account is gone");
    request = boost::make_shared<FavoriteRequest>(*this, key, httpManager_, url);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"Can't ask for the buddy list: " << brisol::Utf8ToWide(e.what());
    // A request that reports nothing but the failure, from the loop.
    request = boost::make_shared<FavoriteRequest>(*this, key, boost::weak_ptr<HttpManager>(), std::wstring());
    return Launch<FavoriteRequest>(request, slot, [](FavoriteRequest& r) { r.FailLater(0); });
  }
  return Launch<FavoriteRequest>(request, slot, [verb](FavoriteRequest& r) {
    if (verb == kPost) {
      r.Post(std::string());
    } else if (verb == kDelete) {
      r.Delete();
    } else {
      r.Get();
    }
  });
}

ContactManager::BuddySignal::Connection ContactManager::AddToBuddylist(const std::wstring& id,
                                                                      const BuddySignal::Slot& slot) {
  return Buddy(L"AddToBuddylist", kPost, id, slot);
}

ContactManager::BuddySignal::Connection ContactManager::RemoveFromBuddylist(const std::wstring& id,
                                                                           const BuddySignal::Slot& slot) {
  return Buddy(L"RemoveFromBuddylist", kDelete, id, slot);
}

ContactManager::BuddySignal::Connection ContactManager::IsInBuddylist(const std::wstring& id,
                                                                     const BuddySignal::Slot& slot) {
  return Buddy(L"IsInBuddylist", kGet, id, slot);
}

}  // namespace contact
}  // namespace mdl
