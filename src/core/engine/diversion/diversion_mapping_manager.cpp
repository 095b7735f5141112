#include "engine/diversion/diversion_mapping_manager.h"

#include <memory>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/diversion/diversion_requests.h"
#include "engine/orvelapi/api_request_queue.h"
#include "sip_manager/xml/sax_token.h"

namespace mdl::diversion {

namespace {

std::string EscapeAttribute(const std::wstring& value) {
  std::string out;
  for (char c : brisol::WideToUtf8(value)) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

class XmlMappings final : public SaxToken {
 public:
  explicit XmlMappings(DiversionMappings& rows) : rows_(rows) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"diversion-mapping") {
      rows_.emplace_back(child.attributes.Value(L"activityId"), child.attributes.Value(L"phoneNumber"));
    }
    return nullptr;
  }

 private:
  DiversionMappings& rows_;
};

class XmlDocument final : public SaxToken {
 public:
  explicit XmlDocument(DiversionMappings& rows) : rows_(rows) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"diversion-mappings" ? std::make_unique<XmlMappings>(rows_) : nullptr;
  }

 private:
  DiversionMappings& rows_;
};

std::wstring MappingsUrl(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                         const std::wstring& ticket) {
  // Escaped, so that a value cannot reshape the path or the query.
  return server + L"/api/activitydiversionmapping/" + brisol::UrlEscape(domain, true) + L"/" +
         brisol::UrlEscape(userId, true) + L"?t=" + brisol::UrlEscape(ticket, true);
}

}  // namespace

std::string WriteDiversionMappingsDocument(const DiversionMappings& mappings) {
  std::string out = "<diversion-mappings xmlns=\"" + brisol::WideToUtf8(kDiversionMappingsNamespace) + "\">";
  for (const DiversionMapping& mapping : mappings) {
    out += "<diversion-mapping activityId=\"" + EscapeAttribute(mapping.GetActivityId()) + "\" phoneNumber=\"" +
           EscapeAttribute(mapping.GetPhoneNumber()) + "\"/>";
  }
  return out + "</diversion-mappings>";
}

DiversionMappings ParseDiversionMappingsDocument(const std::string& body, bool* readable) {
  DiversionMappings rows;
  if (body.empty()) {
    // The server's way of saying it keeps no rows.
    if (readable) *readable = true;
    return rows;
  }
  const bool ok = ReadXmlAnswer(body, std::make_unique<XmlDocument>(rows));
  if (readable) *readable = ok;
  if (!ok) rows.clear();
  return rows;
}

boost::shared_ptr<DiversionMappingManager> DiversionMappingManager::Create(
    const boost::weak_ptr<IHttpManager>& httpManager) {
  return boost::shared_ptr<DiversionMappingManager>(new DiversionMappingManager(httpManager));
}

DiversionMappingManager::DiversionMappingManager(const boost::weak_ptr<IHttpManager>& httpManager)
    : queue_(orvelapi::ApiRequestQueue::Create(httpManager)) {}

DiversionMappingManager::~DiversionMappingManager() {
  // The requests go first: none may report into a manager half gone.
  queryRequest_.reset();
  setRequest_.reset();
}

boost::shared_ptr<orvelapi::IApiRequest> DiversionMappingManager::Start(const std::wstring& server,
                                                                        const std::wstring& domain,
                                                                        const std::wstring& userId,
                                                                        const std::wstring& ticket,
                                                                        RequestStatus& status, StatusSignal& signal) {
  RequestStatus* statusOfKind = &status;
  StatusSignal* signalOfKind = &signal;
  return MakeXmlRequest(*queue_, MappingsUrl(server, domain, userId, ticket),
                        [this, statusOfKind, signalOfKind](long httpCode, long transferCode, const std::string& body) {
                          Completed(httpCode, transferCode, body, *statusOfKind, *signalOfKind);
                        });
}

void DiversionMappingManager::QueryDiversionMappings(const std::wstring& server, const std::wstring& domain,
                                                     const std::wstring& userId, const std::wstring& ticket) {
  queryRequest_ = Start(server, domain, userId, ticket, queryStatus_, queryStatusSignal_);
  queryRequest_->Get();
  queryStatus_ = RequestStatus::Sent;
  queryStatusSignal_(RequestStatus::Sent, OperationResult{});
}

void DiversionMappingManager::SetDiversionMappings(const std::wstring& server, const std::wstring& domain,
                                                   const std::wstring& userId, const std::wstring& ticket,
                                                   const DiversionMappings& mappings) {
  setRequest_ = Start(server, domain, userId, ticket, setStatus_, setStatusSignal_);
  setRequest_->SetBody(kDiversionXmlType, WriteDiversionMappingsDocument(mappings));
  setRequest_->Post();
  setStatus_ = RequestStatus::Sent;
  setStatusSignal_(RequestStatus::Sent, OperationResult{});
}

void DiversionMappingManager::Completed(long httpCode, long transferCode, const std::string& body,
                                        RequestStatus& status, StatusSignal& signal) {
  if (httpCode == 200) {
    bool readable = true;
    DiversionMappings rows = ParseDiversionMappingsDocument(body, &readable);
    // An unreadable answer says nothing about the table: keep what we know.
    if (readable && rows != mappings_) {
      mappings_ = std::move(rows);
      mappingsSignal_(mappings_);
    }
    status = RequestStatus::Completed;
    signal(RequestStatus::Completed, OperationResult{0, 200});
    return;
  }
  status = RequestStatus::Completed;
  signal(RequestStatus::Completed, OperationResult{static_cast<int>(transferCode), static_cast<int>(httpCode)});
}

}  // namespace mdl::diversion
