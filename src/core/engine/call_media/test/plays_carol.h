#pragma once
// Whether our call plays what carol sends, by its output level: what we
// hear is taken from then on. A call that talks says nothing yet of her
// packets (a leg that picked her up, a machine that held her up a moment),
// and listening from there reads as a tone that came late.

#include <chrono>

#include <boost/shared_ptr.hpp>

#include "engine/call/local_call_channel_proxy.h"
#include "engine/media/voice_channel/voice_channel.h"
#include "support/glib_loop.h"

namespace callmediatest {

// The call's current leg plays sound within `limit`.
inline bool PlaysCarol(mdl::ILocalCallChannel& call, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const boost::shared_ptr<mdl::LocalCallChannel> leg = dynamic_cast<mdl::LocalCallChannelProxy&>(call).CurrentChannel();
  return leg && testsupport::RunLoopUntil(
                    [&] {
                      mdl::VoiceChannel* voice = leg->GetVoiceChannel();
                      return voice && voice->GetSpeechOutputLevel() > 0;
                    },
                    limit);
}

}  // namespace callmediatest
