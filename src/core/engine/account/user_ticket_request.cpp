#include "engine/account/user_ticket_request.h"

namespace mdl {

UserTicketRequest::UserTicketRequest(const boost::weak_ptr<HttpManager>& manager, const std::wstring& user,
                                     const std::wstring& password, const std::wstring& url, long timeoutSeconds,
                                     const SuccessCallback& onSuccess, const FailureCallback& onFailure)
    : MemHttpRequest(manager, url, user, password, onSuccess, onFailure) {
  SetTimeout(timeoutSeconds);
  PostWithContentType(L"application/xml");
}

boost::shared_ptr<UserTicketDocument> UserTicketRequest::ParseDocument() {
  document_ = ParseUserTicketDocument(GetResponse());
  return document_;
}

}  // namespace mdl
