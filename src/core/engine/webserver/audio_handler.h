#pragma once

#include <boost/noncopyable.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/webserver/ihttp_server.h"

namespace sdk::rest {

class SystemServices;

// GET "/api/system/audio/devices" (the sound devices) and
// "/api/system/audio/info" (mute, volume, profile, chosen devices), each
// with or without a slash at the end; other paths under the pattern are
// left to the server. The trees come from the system services, asked on
// the GUI thread.
class AudioServiceHandler : public mdl::webserver::IRequestHandler, private boost::noncopyable {
 public:
  explicit AudioServiceHandler(boost::weak_ptr<SystemServices> services);

  bool HandleGet(mg_connection* connection) override;
  // Claimed, and nothing is written: the audio state is not set this way.
  bool HandlePost(mg_connection*) override { return true; }

 private:
  boost::weak_ptr<SystemServices> services_;
};

}  // namespace sdk::rest
