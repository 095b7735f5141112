#include "engine/diversion/diversion_manager.h"

#include <memory>

#include "brisolutils/text_conversions.h"
#include "engine/diversion/diversion_requests.h"
#include "engine/orvelapi/api_request_queue.h"
#include "sip_manager/xml/sax_token.h"

namespace mdl::diversion {

namespace {

class XmlDiversionNumber final : public SaxToken {
 public:
  explicit XmlDiversionNumber(std::wstring& number) : number_(number) {}
  void OnText(const std::wstring& text) override { number_ = text; }

 private:
  std::wstring& number_;
};

class XmlDiversionDocument final : public SaxToken {
 public:
  explicit XmlDiversionDocument(std::wstring& number) : number_(number) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return child.localName == L"diversion-number" ? std::make_unique<XmlDiversionNumber>(number_) : nullptr;
  }

 private:
  std::wstring& number_;
};

// Escaped, so that no value can reshape the path or add to the query (a
// "+" sent as it is would reach the server as a space).
std::wstring DiversionUrl(const std::wstring& server, const std::wstring& domain, const std::wstring& userId) {
  return server + L"/api/diversion/" + brisol::UrlEscape(domain, true) + L"/" + brisol::UrlEscape(userId, true);
}

}  // namespace

std::wstring ParseDiversionDocument(const std::string& body, bool* readable) {
  std::wstring number;
  const bool ok = ReadXmlAnswer(body, std::make_unique<XmlDiversionDocument>(number));
  if (readable) *readable = ok;
  return ok ? number : std::wstring();
}

boost::shared_ptr<DiversionManager> DiversionManager::Create(const boost::weak_ptr<IHttpManager>& httpManager) {
  return boost::shared_ptr<DiversionManager>(new DiversionManager(httpManager));
}

DiversionManager::DiversionManager(const boost::weak_ptr<IHttpManager>& httpManager)
    : queue_(orvelapi::ApiRequestQueue::Create(httpManager)) {}

DiversionManager::~DiversionManager() {
  // The requests go first: none may report into a manager half gone.
  queryRequest_.reset();
  setRequest_.reset();
}

boost::shared_ptr<orvelapi::IApiRequest> DiversionManager::Start(const std::wstring& url, RequestStatus& status,
                                                                 StatusSignal& signal) {
  RequestStatus* statusOfKind = &status;
  StatusSignal* signalOfKind = &signal;
  return MakeXmlRequest(*queue_, url,
                        [this, statusOfKind, signalOfKind](long httpCode, long transferCode, const std::string& body) {
                          Completed(httpCode, transferCode, body, *statusOfKind, *signalOfKind);
                        });
}

void DiversionManager::QueryDiversion(const std::wstring& server, const std::wstring& domain,
                                      const std::wstring& userId, const std::wstring& ticket) {
  queryRequest_ = Start(DiversionUrl(server, domain, userId) + L"?t=" + brisol::UrlEscape(ticket, true),
                        queryStatus_, queryStatusSignal_);
  queryRequest_->Get();
  queryStatus_ = RequestStatus::Sent;
  queryStatusSignal_(RequestStatus::Sent, OperationResult{});
}

void DiversionManager::SetDiversion(const std::wstring& server, const std::wstring& domain,
                                    const std::wstring& userId, const std::wstring& ticket,
                                    const std::wstring& number, bool activityScoped) {
  const std::wstring base = DiversionUrl(server, domain, userId);
  const std::wstring t = brisol::UrlEscape(ticket, true);
  if (number.empty()) {
    setRequest_ = Start(base + L"?t=" + t, setStatus_, setStatusSignal_);
    setRequest_->Delete();
  } else {
    setRequest_ = Start(base + L"?phoneNumber=" + brisol::UrlEscape(number, true) + L"&t=" + t +
                            L"&activityScoped=" + (activityScoped ? L"true" : L"false"),
                        setStatus_, setStatusSignal_);
    setRequest_->SetBody(kDiversionXmlType, std::string());
    setRequest_->Post();
  }
  setStatus_ = RequestStatus::Sent;
  setStatusSignal_(RequestStatus::Sent, OperationResult{});
}

void DiversionManager::Completed(long httpCode, long transferCode, const std::string& body, RequestStatus& status,
                                 StatusSignal& signal) {
  if (httpCode == 200) {
    const std::wstring number = ParseDiversionDocument(body);
    if (number != number_) {
      number_ = number;
      numberSignal_(number_);
    }
    status = RequestStatus::Completed;
    signal(RequestStatus::Completed, OperationResult{0, 200});
    return;
  }
  status = RequestStatus::Completed;
  signal(RequestStatus::Completed, OperationResult{static_cast<int>(transferCode), static_cast<int>(httpCode)});
}

}  // namespace mdl::diversion
