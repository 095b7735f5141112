#include "engine/diversion/diversion_requests.h"

#include <optional>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/api_request_queue.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl::diversion {

boost::shared_ptr<orvelapi::IApiRequest> MakeXmlRequest(
    orvelapi::IApiRequestQueue& queue, const std::wstring& url,
    std::function<void(long httpCode, long transferCode, const std::string& body)> done) {
  const boost::shared_ptr<orvelapi::IApiRequest> request = queue.CreateRequest(url);
  request->ConnectCompleted([done = std::move(done)](const orvelapi::ApiRequestPtr&, long httpCode, long transferCode,
                                                     const boost::shared_ptr<IHttpRequest>& http) {
    done(httpCode, transferCode, http && httpCode == 200 ? http->GetResponse() : std::string());
  });
  request->AddHeader(L"Accept", kDiversionXmlType);
  return request;
}

bool ReadXmlAnswer(const std::string& body, std::unique_ptr<SaxToken> document) {
  SaxTokenHandler handler(std::move(document));
  try {
    if (const std::optional<std::string> error = XMLSAX::Parse(body, handler)) {
      BLOG_ERROR(brisol::log_channel::engine) << L"Got SAXParseException: " << brisol::Utf8ToWide(*error)
                                              << L"\nWhen parsing:\n" << brisol::Utf8ToWide(body);
      return false;
    }
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"Can't configure SAX parser: " << brisol::Utf8ToWide(e.what());
    return false;
  }
  return true;
}

}  // namespace mdl::diversion
