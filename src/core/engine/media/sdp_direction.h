#pragma once

#include "engine/media/rtp_direction.h"
#include "resip/sdp_contents.h"

namespace mdl {

// True when the medium carries "sendrecv", "recvonly", "sendonly" or "inactive".
bool HasDirectionAttribute(const resip::SdpContents::Session::Medium& medium);

// Gives every audio stream of `sdp` the direction attribute for what we
// want and what the remote side (its last audio stream with a direction,
// when `remote` is given) can do, and port 0 to every other stream. The
// body is marked changed, so it is written again.
void SetAudioDirection(resip::SdpContents& sdp, RtpDirection direction, const resip::SdpContents* remote);

}  // namespace mdl
