/*
 * Reads single SDP media and answers what execution needs to know: which stream to use, whether
 * two media differ enough to restart audio, and what a local and remote pair allows. Apart from
 * RaiseOriginVersion, which changes its document, the functions only read. The pointers returned
 * point into the document passed in and live no longer than it.
 */
#include "engine/media/sdp/sdp_media.h"

#include "engine/media/sdp_streams.h"
#include "engine/media/voice_channel/sdp_crypto.h"

#include <algorithm>
#include <list>

namespace mdl {
namespace {

constexpr const char* kDirections[] = {"sendrecv", "recvonly", "sendonly", "inactive"};

bool HasTelephoneEventAt(const SdpMedium& medium, unsigned long rate) {
  return std::any_of(medium.codecs().begin(), medium.codecs().end(), [rate](const auto& codec) {
    return codec.getName() == "telephone-event" && codec.getRate() == rate;
  });
}

std::optional<std::string> FirstConnectionAddress(const SdpMedium& medium) {
  const auto connections = medium.getConnections();
  if (connections.empty()) return std::nullopt;
  return std::string(connections.front().getAddress().view());
}

}  // namespace

const SdpMedium* FindMedium(const resip::SdpContents* sdp, const char* name) {
  if (!sdp) return nullptr;
  for (const auto& medium : sdp->session().media())
    if (medium.name() == name) return &medium;
  return nullptr;
}

const SdpMedium* FindExecutedAudioMedium(const resip::SdpContents* sdp) { return PlayedAudioStream(sdp); }

bool HaveSameAttribute(const SdpMedium& a, const SdpMedium& b, const char* attribute) {
  return a.exists(attribute) == b.exists(attribute);
}

bool AreMediaEqual(const SdpMedium& a, const SdpMedium& b) {
  if (a.port() != b.port() || a.protocol() != b.protocol()) return false;
  if (a.codecs() != b.codecs()) return false;
  // Compares the attributes as written: a medium with sendrecv and one naming no direction are
  // unequal, though GetMediaDirections treats them alike.
  for (const char* direction : kDirections)
    if (!HaveSameAttribute(a, b, direction)) return false;
  // Two media without a connection match here; one with and one without do not.
  if (FirstConnectionAddress(a) != FirstConnectionAddress(b)) return false;
  return AreCryptoAttributesEqual(a, b);
}

MediaDirections GetMediaDirections(const SdpMedium& local, const SdpMedium& remote, unsigned long sendRate) {
  MediaDirections record;
  const bool localInactive = local.exists("inactive");
  const bool remoteInactive = remote.exists("inactive");
  // Each side's attribute is from its own view, so our sendonly and the peer's recvonly both stop
  // receiving. Local sendrecv with remote sendonly gives receive true, send false.
  record.receive = !localInactive && !local.exists("sendonly") && !remoteInactive && !remote.exists("recvonly");
  record.send = !localInactive && !local.exists("recvonly") && !remoteInactive && !remote.exists("sendonly");
  record.localCrypto = HasCryptoAttribute(local);
  record.remoteCrypto = HasCryptoAttribute(remote);
  record.remoteInline = HasInlineCrypto(remote);
  // Keys on one side only do not count: if we offer them and the answer has none, useSrtp is
  // false.
  record.useSrtp = record.localCrypto && record.remoteCrypto && record.remoteInline;
  record.telephoneEvent = HasTelephoneEventAt(local, sendRate) && HasTelephoneEventAt(remote, sendRate);
  return record;
}

std::optional<std::string> SendAddressOf(const SdpMedium& remote) { return FirstConnectionAddress(remote); }

// A higher version tells the peer that the document differs from the last one of the same origin.
void RaiseOriginVersion(resip::SdpContents& sdp) {
  auto& origin = sdp.session().origin();
  origin.setVersion(origin.getVersion() + 1);
}

}  // namespace mdl
