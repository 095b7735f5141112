#pragma once

#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/diversion/idiversion_mapping_manager.h"

namespace mdl {
class IHttpManager;
namespace orvelapi {
class IApiRequest;
class IApiRequestQueue;
}  // namespace orvelapi

namespace diversion {

// The namespace the written table declares as its default.
inline constexpr wchar_t kDiversionMappingsNamespace[] = L"urn:brisol:params:xml:ns:diversion-mappings";

// The table as the server takes it: one "diversion-mappings" element of
// empty "diversion-mapping" elements with "activityId" and "phoneNumber",
// UTF-8, no declaration.
std::string WriteDiversionMappingsDocument(const DiversionMappings& mappings);
// The rows of an answer, in document order. Nothing for an empty answer, a
// document of another root, or a text that is not a well-formed document
// (`readable` false then).
DiversionMappings ParseDiversionMappingsDocument(const std::string& body, bool* readable = nullptr);

// Reads and writes the table through a request queue of its own. An answer
// 200 that is not well-formed keeps the stored table (and still completes
// with 200: the server did take a written table); an empty one empties it. Destroying the manager drops
// its requests: nothing reports afterwards.
class DiversionMappingManager : public IDiversionMappingManager, private boost::noncopyable {
 public:
  static boost::shared_ptr<DiversionMappingManager> Create(const boost::weak_ptr<IHttpManager>& httpManager);
  ~DiversionMappingManager() override;

  const DiversionMappings& GetDiversionMappings() const override { return mappings_; }
  StatusSignal::Connection ConnectOnQueryDiversionMappingsRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return queryStatusSignal_.Connect(slot);
  }
  void QueryDiversionMappings(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                              const std::wstring& ticket) override;
  RequestStatus GetQueryDiversionMappingsRequestStatus() const override { return queryStatus_; }
  StatusSignal::Connection ConnectOnSetDiversionMappingsRequestStatusChanged(const StatusSignal::Slot& slot) override {
    return setStatusSignal_.Connect(slot);
  }
  void SetDiversionMappings(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                            const std::wstring& ticket, const DiversionMappings& mappings) override;
  RequestStatus GetSetDiversionMappingsRequestStatus() const override { return setStatus_; }
  MappingsSignal::Connection ConnectOnDiversionMappingsChanged(const MappingsSignal::Slot& slot) override {
    return mappingsSignal_.Connect(slot);
  }

 private:
  explicit DiversionMappingManager(const boost::weak_ptr<IHttpManager>& httpManager);
  boost::shared_ptr<orvelapi::IApiRequest> Start(const std::wstring& server, const std::wstring& domain,
                                                 const std::wstring& userId, const std::wstring& ticket,
                                                 RequestStatus& status, StatusSignal& signal);
  void Completed(long httpCode, long transferCode, const std::string& body, RequestStatus& status,
                 StatusSignal& signal);

  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  boost::shared_ptr<orvelapi::IApiRequest> queryRequest_;
  RequestStatus queryStatus_ = RequestStatus::Idle;
  boost::shared_ptr<orvelapi::IApiRequest> setRequest_;
  RequestStatus setStatus_ = RequestStatus::Idle;
  DiversionMappings mappings_;
  StatusSignal queryStatusSignal_;
  StatusSignal setStatusSignal_;
  MappingsSignal mappingsSignal_;
};

}  // namespace diversion
}  // namespace mdl
