#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/iservice.h"

namespace Network {

// A service that starts and stops child services with itself and awaits
// the stoppables it tracks before it reports its own stop.
class IServiceManager : public mdl::IService {
 public:
  // The child is not owned and must outlive its manager.
  virtual void AddService(mdl::IService& service) = 0;
  // Tracked until it reports stopped; the manager keeps it alive meanwhile.
  virtual void AddStoppable(boost::shared_ptr<mdl::IStoppable> stoppable) = 0;
  // Tracked until it reports stopped; not owned.
  virtual void AddStoppable(mdl::IStoppable* stoppable) = 0;
  virtual void RestartService(mdl::IService& service) = 0;
  virtual void RestartServices() = 0;
};

}  // namespace Network
