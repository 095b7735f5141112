#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/http/ihttp_request.h"

namespace mdl {

// libcurl's codes for the failures that this transport reports itself (the
// values of CURLE_FAILED_INIT and CURLE_ABORTED_BY_CALLBACK), for callers
// that do not include libcurl: no transfer could be made at all...
inline constexpr int kHttpTransferNotStarted = 2;
// ...and a transfer dropped by ResetTransfers.
inline constexpr int kHttpTransferDropped = 42;

// The engine's HTTP transport.
class IHttpManager {
 public:
  virtual ~IHttpManager() = default;

  // A request for the URL that keeps its answer in memory, without
  // credentials or callbacks.
  virtual HttpRequestPtr CreateRequest(const std::wstring& url) = 0;
  // Drops every transfer under way and starts afresh (new connections); the
  // dropped ones report failure.
  virtual void ResetTransfers() = 0;
};

}  // namespace mdl
