#pragma once

#include "resip/sdp_contents.h"

namespace mdl {

// What an RTP profile of an "m=" line asks of the answerer: "RTP/AVP" (and
// its feedback variant "RTP/AVPF") plain RTP, which may still carry SDES keys
// for best-effort SRTP; "RTP/SAVP" ("RTP/SAVPF") SRTP and nothing else; any
// other (DTLS-SRTP, RTP over TCP) nothing we can serve. An answer uses the
// offer's profile for each stream (RFC 3264).
enum class RtpProfile { Plain, Secure, Other };
RtpProfile ProfileOf(const resip::SdpContents::Session::Medium& medium);

// The remote audio stream a call plays: the last one named "audio" whose
// port is not 0 (port 0 is a rejected stream); null when there is none.
const resip::SdpContents::Session::Medium* PlayedAudioStream(const resip::SdpContents* sdp);

// Our own audio stream in a document we wrote: its audio medium with a
// port (an answer also holds the offer's other streams, rejected with port
// 0); null when there is none.
const resip::SdpContents::Session::Medium* OwnAudioStream(const resip::SdpContents* sdp);

}  // namespace mdl
