/*
 * Reads and sets one contact's status through a REST queue that the request shares. A read and a
 * write are tracked apart, each with its own pending request, connection and done signal. The
 * object has to be owned by a boost::shared_ptr: shared_from_this needs such an owner, and the
 * done signals hand their listeners the request itself.
 */
#pragma once

#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/contactmanager/icontact_status_request.h"
#include "engine/orvelapi/iapi_request.h"

namespace mdl {
namespace contact {

// Holds the service's REST queue: usable after the service has gone. A
// destroyed request hears of no answer. GUI thread.
class ContactStatusRequest : public IContactStatusRequest,
                             private boost::noncopyable,
                             public boost::enable_shared_from_this<ContactStatusRequest> {
 public:
  ContactStatusRequest(const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue, const std::wstring& id,
                       const std::wstring& url);
  ~ContactStatusRequest() override;

  void Get() override;
  void Set(const ContactStatus& status) override;
  // The reference is to a member and lasts no longer than the request.
  const std::wstring& GetId() const override { return id_; }
  DoneSignal::Connection ConnectGetDone(const DoneSignal::Slot& slot) override { return getDone_.Connect(slot); }
  DoneSignal::Connection ConnectSetDone(const DoneSignal::Slot& slot) override { return setDone_.Connect(slot); }

 private:
  orvelapi::ApiRequestPtr Send(boost::signals2::scoped_connection& connection);
  void OnCompleted(const orvelapi::ApiRequestPtr& request, long status, long transferCode,
                   const boost::shared_ptr<IHttpRequest>& http);

  const boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  const std::wstring id_;
  const std::wstring url_;
  ContactStatus stored_;
  orvelapi::ApiRequestPtr pendingGet_;
  orvelapi::ApiRequestPtr pendingSet_;
  // A scoped connection disconnects when it is destroyed or assigned anew, which keeps a late
  // answer from calling into a request that is gone.
  boost::signals2::scoped_connection getConnection_;
  boost::signals2::scoped_connection setConnection_;
  DoneSignal getDone_;
  DoneSignal setDone_;
};

}  // namespace contact
}  // namespace mdl
