#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/account/user_ticket_document.h"
#include "engine/http/http_request.h"

namespace mdl {

// The one POST that asks the tickets service for a ticket: sent when made,
// with the user's credentials and "Content-Type: application/xml", no body.
// Exactly one of the callbacks runs when it ends (success for a 2xx answer),
// and may release the request; one that takes longer than `timeoutSeconds`
// fails with curl's time-out.
class UserTicketRequest : public MemHttpRequest {
 public:
  UserTicketRequest(const boost::weak_ptr<HttpManager>& manager, const std::wstring& user,
                    const std::wstring& password, const std::wstring& url, long timeoutSeconds,
                    const SuccessCallback& onSuccess, const FailureCallback& onFailure);

  // The answer read as a ticket document, which then is the current one.
  boost::shared_ptr<UserTicketDocument> ParseDocument();
  // Null until ParseDocument.
  boost::shared_ptr<UserTicketDocument> GetDocument() const { return document_; }

 private:
  boost::shared_ptr<UserTicketDocument> document_;
};

}  // namespace mdl
