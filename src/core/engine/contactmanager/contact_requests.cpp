#include "engine/contactmanager/contact_requests.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/contactmanager/contact_manager.h"
#include "engine/http/http_request.h"
#include "engine/orvelapi/iapi_request_queue.h"

namespace mdl {
namespace contact {

namespace {

const wchar_t kXmlType[] = L"application/xml; charset=utf-8";

bool IsSuccess(long status) { return status / 100 == 2; }

}  // namespace

RequestObject::~RequestObject() = default;

void RequestObject::FailLater(long status) {
  failure_ = owner_.GetTimers().StartOneShot(0, [this, status] { Fail(status); });
}

template <class D>
DocumentRequest<D>::DocumentRequest(ContactManager& owner, const std::wstring& key, orvelapi::IApiRequestQueue& queue,
                                    const std::wstring& url, const std::wstring& id, Parser parse)
    : RequestObject(owner, key), request_(queue.CreateRequest(url)), parse_(parse), id_(id) {
  completed_ = request_->ConnectCompleted(
      [this](const orvelapi::ApiRequestPtr&, long status, long transferCode,
             const boost::shared_ptr<IHttpRequest>& http) { OnCompleted(status, transferCode, http); });
  request_->AddHeader(L"Accept", kXmlType);
}

template <class D>
void DocumentRequest<D>::Send(Mode mode, const char* method, const std::string* body) {
  mode_ = mode;
  if (body && !body->empty()) request_->SetBody(kXmlType, *body);
  const std::string verb = method;
  if (verb == "GET") {
    request_->Get();
  } else if (verb == "POST") {
    request_->Post();
  } else if (verb == "PUT") {
    request_->Put();
  } else {
    request_->Delete();
  }
}

template <class D>
void DocumentRequest<D>::Fail(long status) {
  const boost::shared_ptr<RequestObject> self = shared_from_this();
  result_(status, boost::shared_ptr<D>());
  owner_.Remove(key_, this);
}

template <class D>
void DocumentRequest<D>::OnCompleted(long status, long transferCode, const boost::shared_ptr<IHttpRequest>& http) {
  // Alive until the end of the handler, whatever leaving the table does.
  const boost::shared_ptr<RequestObject> self = shared_from_this();
  if (!IsSuccess(status)) {
    result_(status != 0 ? status : transferCode, boost::shared_ptr<D>());
    owner_.Remove(key_, this);
    return;
  }
  if (!parse_(http ? http->GetResponse() : std::string(), document_)) {
    result_(500, document_);
    owner_.Remove(key_, this);
    return;
  }
  result_(status, document_);
  if constexpr (std::is_same_v<D, ContactDocument>) {
    // Every success tells the service's listeners; one without a document
    // (a 201 or 204 without a body) only a delete can tell.
    if (mode_ == Create && document_) owner_.EmitCreated(document_);
    if (mode_ == Remove) owner_.EmitDeleted(id_);
    if (mode_ == Update && document_) owner_.EmitUpdated(document_);
  }
  owner_.Remove(key_, this);
}

ContactRequest::ContactRequest(ContactManager& owner, const std::wstring& key, orvelapi::IApiRequestQueue& queue,
                               const std::wstring& url, const std::wstring& id)
    : DocumentRequest<ContactDocument>(owner, key, queue, url, id, &ParseContactDocument) {}

ServerContactRequest::ServerContactRequest(ContactManager& owner, const std::wstring& key,
                                           orvelapi::IApiRequestQueue& queue, const std::wstring& url,
                                           const std::wstring& id)
    : DocumentRequest<ServerContactDocument>(owner, key, queue, url, id, &ParseServerContactDocument) {}

template class DocumentRequest<ContactDocument>;
template class DocumentRequest<ServerContactDocument>;

FavoriteRequest::FavoriteRequest(ContactManager& owner, const std::wstring& key,
                                 const boost::weak_ptr<HttpManager>& http, const std::wstring& url)
    : RequestObject(owner, key), http_(std::make_unique<MemHttpRequest>(http, url)) {
  http_->AddHeader(L"Accept: application/xml; charset=utf-8");
  completed_ = http_->ConnectOnSuccess([this](long status) { OnDone(status); });
  failed_ = http_->ConnectOnFailure([this](int, long status) { OnDone(status); });
}

FavoriteRequest::~FavoriteRequest() {
  // Withdraws the exchange: nothing reports any more.
  http_.reset();
}

void FavoriteRequest::Delete() { http_->Delete(); }

void FavoriteRequest::Get() { http_->Get(); }

void FavoriteRequest::Post(const std::string&) { http_->PostWithContentType(L"application/xml"); }

void FavoriteRequest::Fail(long status) { OnDone(status); }

void FavoriteRequest::OnDone(long status) {
  const boost::shared_ptr<RequestObject> self = shared_from_this();
  result_(status, boost::shared_ptr<DocumentObject>());
  owner_.Remove(key_, this);
}

}  // namespace contact
}  // namespace mdl
