#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/iservice.h"

namespace mdl {

class HttpManager;
class IHttpManager;

// The telephony engine: one per process, made and held by the application.
// So far what the HTTP layer asks of it.
class IEngine : public IService, public boost::enable_shared_from_this<IEngine> {
 public:
  // The engine's HTTP transport, as its interface and as itself.
  virtual boost::shared_ptr<IHttpManager> GetHttpManager() = 0;
  virtual boost::shared_ptr<HttpManager> GetHttpManagerImpl() = 0;
};

}  // namespace mdl
