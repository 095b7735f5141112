#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"

namespace mdl {

class ILocalChannelEventsHandler;

// Watches one leg behind a proxy for a state of the proxy's machine: every
// report of the leg but its channel-updated, move and park reports goes to
// the handler. Keeps the leg alive while it watches; destroying it
// disconnects everything. Held by shared pointer.
class ChannelConnectionHandler {
 public:
  ChannelConnectionHandler(ILocalChannelEventsHandler& handler, const ILocalCallChannel::Ptr& channel);
  ~ChannelConnectionHandler();

  ChannelConnectionHandler(const ChannelConnectionHandler&) = delete;
  ChannelConnectionHandler& operator=(const ChannelConnectionHandler&) = delete;

  const ILocalCallChannel::Ptr& Channel() const { return channel_; }

 private:
  ILocalCallChannel::Ptr channel_;
  // Declared after the leg: dropped first, so no report comes while the
  // reference goes.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
};

}  // namespace mdl
