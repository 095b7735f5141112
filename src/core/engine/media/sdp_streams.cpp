/*
 * Sorts streams by RTP profile and picks the audio stream that matters from a remote document or
 * from our own.
 */
#include "engine/media/sdp_streams.h"

namespace mdl {

RtpProfile ProfileOf(const resip::SdpContents::Session::Medium& medium) {
  const std::string_view protocol = medium.protocol().view();
  if (resip::isEqualNoCase(protocol, "RTP/AVP") || resip::isEqualNoCase(protocol, "RTP/AVPF")) return RtpProfile::Plain;
  if (resip::isEqualNoCase(protocol, "RTP/SAVP") || resip::isEqualNoCase(protocol, "RTP/SAVPF"))
    return RtpProfile::Secure;
  // The whole protocol string is compared, so "UDP/TLS/RTP/SAVPF" ends up here.
  return RtpProfile::Other;
}

const resip::SdpContents::Session::Medium* PlayedAudioStream(const resip::SdpContents* sdp) {
  if (!sdp) return nullptr;
  const resip::SdpContents::Session::Medium* found = nullptr;
  for (const auto& medium : sdp->session().media())
    if (medium.name() == "audio" && medium.port() != 0) found = &medium;
  return found;
}

const resip::SdpContents::Session::Medium* OwnAudioStream(const resip::SdpContents* sdp) {
  if (!sdp) return nullptr;
  for (const auto& medium : sdp->session().media())
    if (medium.name() == "audio" && medium.port() != 0) return &medium;
  return nullptr;
}

}  // namespace mdl
