#pragma once

#include "engine/call/default_session_handler.h"

namespace mdl {

// The dialog a Join took the call over from: it stays up, answered by the
// handler from the start.
class DefaultJoinSessionHandler : public DefaultSessionHandler {
 public:
  explicit DefaultJoinSessionHandler(std::unique_ptr<ICallMedia> media) : DefaultSessionHandler(std::move(media)) {
    ConnectSessionSignals();
  }
};

}  // namespace mdl
