#pragma once

#include <cstdint>

#include <boost/function.hpp>

namespace mdl {

// Finds a receive port for a call's RTP (RTCP takes the port above it).
// Candidates run from `next` in steps of two up to, not including, `stop`,
// then from `start` up to where the search began: each once, all of them in
// [start, stop) and below 65535, so the search ends however the range was
// configured. `bind` answers -1 for a port it could not take. On success
// `next` moves two past the port (back to `start` at the end of the range)
// and the port is returned; when no candidate binds, RidiZoziveviz
// "VoiceEngine::InitRecPort" is thrown with `lastError`'s code.
std::uint16_t SearchReceivePort(std::uint16_t& next, int start, int stop,
                                const boost::function<int(std::uint16_t)>& bind,
                                const boost::function<int()>& lastError);

}  // namespace mdl
