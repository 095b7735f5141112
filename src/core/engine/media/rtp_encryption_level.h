#pragma once

namespace mdl {

// How much a call leg wants SRTP: every SDP it writes follows it.
//   Off        no crypto lines offered or answered
//   Prefer     crypto lines with the profile RTP/AVP; the peer may answer in clear
//   Mandatory  RTP/SAVP with crypto lines; a peer without a supported suite is refused
enum class PreferedRTPEncryptionLevel { Off = 0, Prefer = 1, Mandatory = 2 };

// What runs on a leg's media: SRTP, plain RTP, or nothing negotiated yet.
enum class RTPEncryptionLevel { Encrypted = 0, NotEncrypted = 1, NotNegotiated = 2 };

}  // namespace mdl
