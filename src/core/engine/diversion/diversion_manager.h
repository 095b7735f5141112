#pragma once

#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/diversion/idiversion_manager.h"

namespace mdl {
class IHttpManager;
namespace orvelapi {
class IApiRequest;
class IApiRequestQueue;
}  // namespace orvelapi

namespace diversion {

// The number of an answer: the text of a "diversion-number" root element
// (any namespace), trimmed; empty for any other document or a text that is
// not well-formed (`readable` false then).
std::wstring ParseDiversionDocument(const std::string& body, bool* readable = nullptr);

// Reads, sets and clears the diversion number through a request queue of
// its own. Only an answer 200 counts; its number (empty when it has none)
// becomes the stored one. Destroying the manager drops its requests:
// nothing reports afterwards.
class DiversionManager : public IDiversionManager, private boost::noncopyable {
 public:
  static boost::shared_ptr<DiversionManager> Create(const boost::weak_ptr<IHttpManager>& httpManager);
  ~DiversionManager() override;

  void QueryDiversion(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                      const std::wstring& ticket) override;
  std::wstring GetDiversionNumber() const override { return number_; }
  StatusSignal::Connection ConnectOnRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return queryStatusSignal_.Connect(slot);
  }
  RequestStatus GetQueryDiversionRequestStatus() const override { return queryStatus_; }
  void SetDiversion(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                    const std::wstring& ticket, const std::wstring& number, bool activityScoped) override;
  RequestStatus GetSetDiversionRequestStatus() const override { return setStatus_; }
  StatusSignal::Connection ConnectOnSetDiversionRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return setStatusSignal_.Connect(slot);
  }
  NumberSignal::Connection ConnectOnDiversionNumberChanged(const NumberSignal::Slot& slot) override {
    return numberSignal_.Connect(slot);
  }

 private:
  explicit DiversionManager(const boost::weak_ptr<IHttpManager>& httpManager);
  boost::shared_ptr<orvelapi::IApiRequest> Start(const std::wstring& url, RequestStatus& status,
                                                 StatusSignal& signal);
  void Completed(long httpCode, long transferCode, const std::string& body, RequestStatus& status,
                 StatusSignal& signal);

  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  boost::shared_ptr<orvelapi::IApiRequest> queryRequest_;
  RequestStatus queryStatus_ = RequestStatus::Idle;
  boost::shared_ptr<orvelapi::IApiRequest> setRequest_;
  RequestStatus setStatus_ = RequestStatus::Idle;
  std::wstring number_;
  StatusSignal queryStatusSignal_;
  StatusSignal setStatusSignal_;
  NumberSignal numberSignal_;
};

}  // namespace diversion
}  // namespace mdl
