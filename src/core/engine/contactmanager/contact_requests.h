#pragma once
// The exchanges of the contact service: each one request object, kept in
// the service's table until it has reported once.

#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"
#include "engine/contactmanager/contact_documents.h"
#include "engine/orvelapi/iapi_request.h"

namespace mdl {

class HttpManager;
class IHttpRequest;
class IOneShotTimer;

namespace orvelapi {
class IApiRequestQueue;
}

namespace contact {

class ContactManager;

class RequestObject : public boost::enable_shared_from_this<RequestObject>, private boost::noncopyable {
 public:
  RequestObject(ContactManager& owner, const std::wstring& key) : owner_(owner), key_(key) {}
  virtual ~RequestObject();

  virtual void Delete() {}
  virtual void Get() {}
  virtual void Post(const std::string&) {}
  virtual void Put(const std::string&) {}
  const std::wstring& GetKey() const { return key_; }
  // A request that could not be made reports `status` from the loop.
  void FailLater(long status);

 protected:
  // Reports (status, no document) and leaves the table.
  virtual void Fail(long status) = 0;

  ContactManager& owner_;
  const std::wstring key_;

 private:
  std::unique_ptr<IOneShotTimer> failure_;
};

// One exchange through the REST queue about a document of type D, read
// from a 2xx answer by `Parse`.
template <class D>
class DocumentRequest : public RequestObject {
 public:
  typedef Signal<void(long, boost::shared_ptr<D>)> ResultSignal;
  typedef bool (*Parser)(const std::string&, boost::shared_ptr<D>&);
  enum Mode { Read = 0, Create = 1, Remove = 2, Update = 3 };

  DocumentRequest(ContactManager& owner, const std::wstring& key, orvelapi::IApiRequestQueue& queue,
                  const std::wstring& url, const std::wstring& id, Parser parse);

  typename ResultSignal::Connection Connect(const typename ResultSignal::Slot& slot) { return result_.Connect(slot); }
  const boost::shared_ptr<D>& GetDocument() const { return document_; }

 protected:
  void Send(Mode mode, const char* method, const std::string* body);
  void Fail(long status) override;

 private:
  void OnCompleted(long status, long transferCode, const boost::shared_ptr<IHttpRequest>& http);

  ResultSignal result_;
  orvelapi::ApiRequestPtr request_;
  boost::signals2::scoped_connection completed_;
  boost::shared_ptr<D> document_;
  Parser parse_;
  Mode mode_ = Read;
  const std::wstring id_;
};

class ContactRequest : public DocumentRequest<ContactDocument> {
 public:
  ContactRequest(ContactManager& owner, const std::wstring& key, orvelapi::IApiRequestQueue& queue,
                 const std::wstring& url, const std::wstring& id);
  void Delete() override { Send(Remove, "DELETE", nullptr); }
  void Get() override { Send(Read, "GET", nullptr); }
  void Post(const std::string& body) override { Send(Create, "POST", &body); }
  void Put(const std::string& body) override { Send(Update, "PUT", &body); }
};

class ServerContactRequest : public DocumentRequest<ServerContactDocument> {
 public:
  ServerContactRequest(ContactManager& owner, const std::wstring& key, orvelapi::IApiRequestQueue& queue,
                       const std::wstring& url, const std::wstring& id);
  void Get() override { Send(Read, "GET", nullptr); }
};

// One buddy-list exchange on an HTTP request of its own; the answer's
// status is all it tells.
class FavoriteRequest : public RequestObject {
 public:
  typedef Signal<void(long, boost::shared_ptr<DocumentObject>)> ResultSignal;

  // Throws when the HTTP request cannot be made.
  FavoriteRequest(ContactManager& owner, const std::wstring& key, const boost::weak_ptr<HttpManager>& http,
                  const std::wstring& url);
  ~FavoriteRequest() override;

  ResultSignal::Connection Connect(const ResultSignal::Slot& slot) { return result_.Connect(slot); }
  void Delete() override;
  void Get() override;
  // The body is not sent: the buddy list takes an empty one.
  void Post(const std::string&) override;

 protected:
  void Fail(long status) override;

 private:
  void OnDone(long status);

  std::unique_ptr<IHttpRequest> http_;
  ResultSignal result_;
  Signal<void(long)>::Connection completed_;
  Signal<void(int, long)>::Connection failed_;
};

}  // namespace contact
}  // namespace mdl
