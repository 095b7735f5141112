/*
 * Tries ports two apart in two passes, from `next` to the end and then from the beginning up to
 * `next`, and leaves `next` ready for the following call.
 */
#include "engine/media/voice_channel/receive_port_search.h"

#include <algorithm>

#include "brisolutils/log.h"
#include "engine/media/voice_channel/ridi_zoziveviz.h"

namespace mdl {

std::uint16_t SearchReceivePort(std::uint16_t& next, int start, int stop,
                                const boost::function<int(std::uint16_t)>& bind,
                                const boost::function<int()>& lastError) {
  // RTCP needs port + 1, so the highest RTP candidate is 65534.
  const int first = std::max(start, 1);
  const int end = std::min(stop, 65535);
  // A `next` outside the range, for instance after the range changed, restarts at its beginning.
  const int from = (next >= first && next < end) ? next : first;
  const auto tryRange = [&](int begin, int limit, std::uint16_t& found) {
    for (int port = begin; port < limit; port += 2) {
      if (bind(static_cast<std::uint16_t>(port)) != -1) {
        found = static_cast<std::uint16_t>(port);
        return true;
      }
    }
    return false;
  };
  std::uint16_t port = 0;
  // With range 5000 to 5010 and `next` 5006 the order is 5006, 5008, 5000, 5002, 5004.
  if (tryRange(from, end, port) || tryRange(first, std::min(from, end), port)) {
    // An int, since 65534 + 2 would wrap in 16 bits.
    const int following = port + 2;
    next = static_cast<std::uint16_t>(following < end ? following : first);
    BLOG_DEBUG(brisol::log_channel::voiceengine) << L"VoiceEngine::InitRecPort, got port " << port;
    return port;
  }
  throw RidiZoziveviz("VoiceEngine::InitRecPort", lastError ? lastError() : 0);
}

}  // namespace mdl
