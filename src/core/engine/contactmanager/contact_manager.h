#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/contactmanager/icontact_manager.h"
#include "engine/service_manager.h"

namespace mdl {

class HttpManager;
class IOneShotTimer;
class ITimerSource;

namespace orvelapi {
class IApiAccess;
class IApiRequestQueue;
}  // namespace orvelapi

namespace contact {

class RequestObject;

// The contact service of one account. Reads of the same thing join a
// pending exchange (a personal contact, a server contact and the buddy
// operations are kept apart by kind); writes each send their own. A 2xx
// answer is a success whatever its number: a create, update or delete then
// tells the service's listeners too. Stopping drops what is pending: its
// callers get nothing more. GUI thread.
class ContactManager : public IContactManager, public Network::ServiceManager {
 public:
  static boost::shared_ptr<ContactManager> Create(const boost::weak_ptr<HttpManager>& httpManager,
                                                  const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess);
  // With the REST queue's and the local answers' timers from `timers`.
  static boost::shared_ptr<ContactManager> Create(const boost::weak_ptr<HttpManager>& httpManager,
                                                  const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess,
                                                  ITimerSource& timers);
  ~ContactManager() override;

  ChangedSignal::Connection ConnectContactCreated(const ChangedSignal::Slot& slot) override;
  DeletedSignal::Connection ConnectContactDeleted(const DeletedSignal::Slot& slot) override;
  ChangedSignal::Connection ConnectContactUpdated(const ChangedSignal::Slot& slot) override;
  ContactSignal::Connection GetPersonalContact(const std::wstring& id, const ContactSignal::Slot& slot) override;
  ContactSignal::Connection CreatePersonalContact(const boost::shared_ptr<ContactDocument>& document,
                                                  const ContactSignal::Slot& slot) override;
  ContactSignal::Connection UpdatePersonalContact(const boost::shared_ptr<ContactDocument>& document,
                                                  const ContactSignal::Slot& slot) override;
  ContactSignal::Connection DeletePersonalContact(const std::wstring& id, const ContactSignal::Slot& slot) override;
  ContactSignal::Connection DeletePersonalContact(const boost::shared_ptr<Contact>& contact,
                                                  const ContactSignal::Slot& slot) override;
  ServerContactSignal::Connection GetServerContact(const std::wstring& id,
                                                   const ServerContactSignal::Slot& slot) override;
  boost::shared_ptr<IContactStatusRequest> CreateContactStatusRequest(const std::wstring& id) override;
  BuddySignal::Connection AddToBuddylist(const std::wstring& id, const BuddySignal::Slot& slot) override;
  BuddySignal::Connection RemoveFromBuddylist(const std::wstring& id, const BuddySignal::Slot& slot) override;
  BuddySignal::Connection IsInBuddylist(const std::wstring& id, const BuddySignal::Slot& slot) override;

  // For the requests: they leave the table (when they are still its entry
  // for their key), and tell the service's listeners.
  void Remove(const std::wstring& key, const RequestObject* request);
  void EmitCreated(const boost::shared_ptr<ContactDocument>& document) { created_(document); }
  void EmitDeleted(const std::wstring& id) { deleted_(id); }
  void EmitUpdated(const boost::shared_ptr<ContactDocument>& document) { updated_(document); }
  ITimerSource& GetTimers() { return timers_; }
  std::size_t PendingCount() const { return pending_.size(); }

 protected:
  void DoStart() override;
  void DoStop() override;

 private:
  ContactManager(const boost::weak_ptr<HttpManager>& httpManager,
                 const boost::weak_ptr<orvelapi::IApiAccess>& apiAccess, ITimerSource& timers);

  // "<server>/api/<path>/<domain>/<user>[/<id>]?t=<ticket>", every value
  // but the server escaped; empty without the API access.
  std::wstring Url(const wchar_t* path, const std::wstring* id, bool withUser) const;
  std::wstring NextSerial();
  template <class Request>
  typename Request::ResultSignal::Connection Join(const std::wstring& key, const typename Request::ResultSignal::Slot& slot);
  template <class Request>
  typename Request::ResultSignal::Connection Launch(const boost::shared_ptr<Request>& request,
                                                   const typename Request::ResultSignal::Slot& slot,
                                                   const std::function<void(Request&)>& verb);
  ContactSignal::Connection PersonalContact(int mode, const std::wstring& key, const std::wstring& id,
                                            const std::wstring& url, const std::string& body,
                                            const ContactSignal::Slot& slot);
  BuddySignal::Connection Buddy(const wchar_t* kind, int verb, const std::wstring& id, const BuddySignal::Slot& slot);

  ChangedSignal created_;
  DeletedSignal deleted_;
  ChangedSignal updated_;
  const boost::weak_ptr<HttpManager> httpManager_;
  const boost::weak_ptr<orvelapi::IApiAccess> apiAccess_;
  ITimerSource& timers_;
  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  std::map<std::wstring, boost::shared_ptr<RequestObject>> pending_;
  int serial_ = 0;
  bool started_ = false;
};

}  // namespace contact
}  // namespace mdl
