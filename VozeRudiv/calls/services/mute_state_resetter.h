#pragma once

#include <functional>

#include "engine/call/ilocal_call_channel.h"

namespace mdl {
class ILocalCallManager;
class ISoundSettings;
}  // namespace mdl

namespace gui {

// A microphone the user muted is unmuted once the last call has ended, so
// the next call does not start silent. GUI thread.
class MuteStateResetter {
 public:
  // `sound` may answer null (no sound settings yet).
  MuteStateResetter(mdl::ILocalCallManager& calls, std::function<mdl::ISoundSettings*()> sound);

  void OnCallTerminated();

 private:
  mdl::ILocalCallManager& calls_;
  std::function<mdl::ISoundSettings*()> sound_;
  mdl::ILocalCallChannel::ChannelSignal::Connection terminated_;
};

}  // namespace gui
