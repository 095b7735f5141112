#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/http/ihttp_request.h"

namespace mdl {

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
