#pragma once
// What the diversion managers share: their XML requests through the
// manager's own queue and the reading of the server's XML answers.

#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

class SaxToken;

namespace mdl {
namespace orvelapi {
class IApiRequest;
class IApiRequestQueue;
}  // namespace orvelapi

namespace diversion {

inline constexpr wchar_t kDiversionXmlType[] = L"application/xml; charset=utf-8";

// A request for `url` that asks for XML; `done` hears the HTTP status, the
// transfer code and, for a 200, the answer. Nothing is sent until a method
// is called; releasing the request drops it and its answer.
boost::shared_ptr<orvelapi::IApiRequest> MakeXmlRequest(
    orvelapi::IApiRequestQueue& queue, const std::wstring& url,
    std::function<void(long httpCode, long transferCode, const std::string& body)> done);

// Reads `body` with `document` as the document's token; false (logged)
// when it is not well-formed or the reader cannot be set up.
bool ReadXmlAnswer(const std::string& body, std::unique_ptr<SaxToken> document);

}  // namespace diversion
}  // namespace mdl
