#pragma once

#include <optional>
#include <string>

#include "resip/sdp_contents.h"

namespace mdl {

using SdpMedium = resip::SdpContents::Session::Medium;

// The first medium of `sdp` named exactly `name`; null without a document
// or without such a medium.
const SdpMedium* FindMedium(const resip::SdpContents* sdp, const char* name);

// The remote audio stream a call plays: the last one named "audio" whose
// port is not 0 (port 0 is a rejected stream); null when there is none.
const SdpMedium* FindExecutedAudioMedium(const resip::SdpContents* sdp);

// Both media carry the attribute, or neither does.
bool HaveSameAttribute(const SdpMedium& a, const SdpMedium& b, const char* attribute);

// Two media are equal when playing one instead of the other needs no
// restart: port, protocol, the codecs in order (names without regard to
// case, rate and channels; not payload types or fmtp), the direction
// attributes, the first connection address and the crypto lines as a set.
bool AreMediaEqual(const SdpMedium& a, const SdpMedium& b);

// What a local medium and the remote one it is paired with allow, with
// `sendRate` the clock rate of the voice codec the pair sends with. RFC 4733
// events share the audio's RTP clock: a telephone-event entry counts only
// at that rate, on both sides (Opus at 48000 Hz has none in a "te/8000"
// pair).
struct MediaDirections {
  bool receive = false;
  bool send = false;
  bool localCrypto = false;
  bool remoteCrypto = false;
  bool remoteInline = false;
  bool useSrtp = false;
  bool telephoneEvent = false;
};
MediaDirections GetMediaDirections(const SdpMedium& local, const SdpMedium& remote, unsigned long sendRate);

// Where our audio goes: the address of the remote medium's first
// connection (its own, else the session's); none when the peer gave no
// connection at all (we do not guess one). Whether the address reaches the
// peer (not 0.0.0.0, not a loopback of ours) is the voice channel's test.
std::optional<std::string> SendAddressOf(const SdpMedium& remote);

// Adds 1 to the version of the document's origin ("o=" line).
void RaiseOriginVersion(resip::SdpContents& sdp);

}  // namespace mdl
