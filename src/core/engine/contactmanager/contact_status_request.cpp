#include "engine/contactmanager/contact_status_request.h"

#include <exception>

#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/iapi_request_queue.h"

namespace mdl {
namespace contact {

namespace {

const wchar_t kStatusXmlType[] = L"application/xml; charset=utf-8";

}  // namespace

ContactStatusRequest::ContactStatusRequest(const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue,
                                           const std::wstring& id, const std::wstring& url)
    : queue_(queue), id_(id), url_(url) {}

ContactStatusRequest::~ContactStatusRequest() = default;

orvelapi::ApiRequestPtr ContactStatusRequest::Send(boost::signals2::scoped_connection& connection) {
  const orvelapi::ApiRequestPtr request = queue_->CreateRequest(url_);
  const boost::weak_ptr<ContactStatusRequest> self = shared_from_this();
  connection = request->ConnectCompleted([self](const orvelapi::ApiRequestPtr& done, long status, long transferCode,
                                                const boost::shared_ptr<IHttpRequest>& http) {
    if (const boost::shared_ptr<ContactStatusRequest> alive = self.lock()) {
      alive->OnCompleted(done, status, transferCode, http);
    }
  });
  request->AddHeader(L"Accept", kStatusXmlType);
  return request;
}

void ContactStatusRequest::Get() {
  if (pendingGet_) return;
  pendingGet_ = Send(getConnection_);
  pendingGet_->Get();
}

void ContactStatusRequest::Set(const ContactStatus& status) {
  stored_ = status;
  pendingSet_ = Send(setConnection_);
  pendingSet_->SetBody(kStatusXmlType, WriteContactAttributes(status));
  pendingSet_->Post();
}

void ContactStatusRequest::OnCompleted(const orvelapi::ApiRequestPtr& request, long status, long transferCode,
                                       const boost::shared_ptr<IHttpRequest>& http) {
  const boost::shared_ptr<ContactStatusRequest> self = shared_from_this();
  DoneSignal* done = &setDone_;
  if (request == pendingGet_) {
    pendingGet_.reset();
    done = &getDone_;
  } else {
    pendingSet_.reset();
  }
  if (status / 100 != 2) {
    (*done)(self, status, transferCode, stored_);
    return;
  }
  ContactStatus reported = stored_;
  try {
    const std::string body = http ? http->GetResponse() : std::string();
    if (!body.empty()) reported = ParseContactStatus(body);
  } catch (const std::exception&) {
    (*done)(self, 500, transferCode, ContactStatus());
    return;
  }
  (*done)(self, status, transferCode, reported);
}

}  // namespace contact
}  // namespace mdl
