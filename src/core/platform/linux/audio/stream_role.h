#pragma once
// The sound server applies its policies for calls (which device a call is heard on, what becomes
// of music meanwhile) by the media.role property of a stream, and only a stream's creator can set
// it. The voice environment decides the role of the program's call sound on a sink; whoever opens
// the program's call streams asks here which role a stream on that sink should carry.

#include <string>

namespace audio {

inline constexpr char kCallStreamRole[] = "phone";

// kCallStreamRole while anything holds the sink, else empty. Any thread.
std::string CallStreamRole(const std::string& sinkName);

// Counted per sink: the role stays while any hold remains.
void HoldCallStreamRole(const std::string& sinkName);
void ReleaseCallStreamRole(const std::string& sinkName);

}  // namespace audio
