#pragma once

#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/callrouting/icall_routing_manager.h"

namespace mdl {
class IHttpManager;
namespace orvelapi {
class IApiRequest;
class IApiRequestQueue;
}  // namespace orvelapi

namespace callrouting {

// The lines of an answer {"line": [...]} (or one line object), in order.
// `readable` is false when the text is not such a document; the lines read
// before the fault are still returned.
CallRoutingTargets ParseCallRoutingTargetsJson(const std::string& body, bool* readable = nullptr);

// Reads the lines and the current line, and changes the current line,
// through a request queue of its own. An answer 200 that cannot be read keeps
// the stored list. Destroying the manager drops its requests: nothing reports
// afterwards.
class CallRoutingManager : public ICallRoutingManager, private boost::noncopyable {
 public:
  static boost::shared_ptr<CallRoutingManager> Create(const boost::weak_ptr<IHttpManager>& httpManager);
  ~CallRoutingManager() override;

  StatusSignal::Connection ConnectOnQueryCallRoutingStatusChanged(const StatusSignal::Slot& slot) override {
    return queryStatusSignal_.Connect(slot);
  }
  TargetsSignal::Connection ConnectOnCallRoutingTargetsChanged(const TargetsSignal::Slot& slot) override {
    return targetsSignal_.Connect(slot);
  }
  RequestStatus GetQueryCallRoutingStatus() const override { return queryStatus_; }
  void QueryCallRouting(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket) override;
  const CallRoutingTargets& GetCallRoutingTargets() const override { return targets_; }

  StatusSignal::Connection ConnectOnGetCallRoutingStatusChanged(const StatusSignal::Slot& slot) override {
    return getStatusSignal_.Connect(slot);
  }
  CurrentSignal::Connection ConnectOnCurrentCallRoutingChanged(const CurrentSignal::Slot& slot) override {
    return currentSignal_.Connect(slot);
  }
  RequestStatus GetGetCallRoutingStatus() const override { return getStatus_; }
  boost::shared_ptr<IOutboundCallRoutingEntry> GetCurrentCallRouting() const override { return current_; }
  void GetCallRouting(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                      const std::wstring& ticket) override;

  StatusSignal::Connection ConnectOnSetCallRoutingStatusChanged(const StatusSignal::Slot& slot) override {
    return setStatusSignal_.Connect(slot);
  }
  RequestStatus GetSetCallRoutingStatus() const override { return setStatus_; }
  void SetCallRouting(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                      const std::wstring& ticket, boost::shared_ptr<IOutboundCallRoutingEntry> entry) override;

 private:
  enum class Kind { Query, Get, Set };

  explicit CallRoutingManager(const boost::weak_ptr<IHttpManager>& httpManager);
  boost::shared_ptr<orvelapi::IApiRequest> Start(const std::wstring& url, Kind kind);
  void Completed(Kind kind, long httpCode, long transferCode, const std::string& body);
  void Report(Kind kind, const OperationResult& result);

  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  boost::shared_ptr<orvelapi::IApiRequest> queryRequest_;
  boost::shared_ptr<orvelapi::IApiRequest> getRequest_;
  boost::shared_ptr<orvelapi::IApiRequest> setRequest_;
  RequestStatus queryStatus_ = RequestStatus::Idle;
  RequestStatus getStatus_ = RequestStatus::Idle;
  RequestStatus setStatus_ = RequestStatus::Idle;
  CallRoutingTargets targets_;
  boost::shared_ptr<IOutboundCallRoutingEntry> current_;
  StatusSignal queryStatusSignal_;
  TargetsSignal targetsSignal_;
  StatusSignal getStatusSignal_;
  CurrentSignal currentSignal_;
  StatusSignal setStatusSignal_;
};

}  // namespace callrouting
}  // namespace mdl
