/*
 * Works out the direction attribute of our audio streams by cutting what we want down to what the
 * remote side can do, and rewrites the document in place.
 */
#include "engine/media/sdp_direction.h"

namespace mdl {
namespace {

constexpr const char* kDirections[] = {"sendrecv", "recvonly", "sendonly", "inactive"};

}  // namespace

bool HasDirectionAttribute(const resip::SdpContents::Session::Medium& medium) {
  for (const char* direction : kDirections)
    if (medium.exists(direction)) return true;
  return false;
}

void SetAudioDirection(resip::SdpContents& sdp, RtpDirection direction, const resip::SdpContents* remote) {
  for (auto& medium : sdp.session().media()) {
    if (medium.name() != "audio") {
      medium.setPort(0);
      continue;
    }
    const bool wantSend = direction == SendOnly || direction == SendRecv;
    const bool wantReceive = direction == RecvOnly || direction == SendRecv;
    // Without a remote document, or a direction in it, the other side is taken to do both.
    bool remoteReceives = true;
    bool remoteSends = true;
    if (remote) {
      for (const auto& theirs : remote->session().media()) {
        if (theirs.name() != medium.name() || !HasDirectionAttribute(theirs)) continue;
        remoteReceives = theirs.exists("sendrecv") || theirs.exists("recvonly");
        remoteSends = theirs.exists("sendrecv") || theirs.exists("sendonly");
      }
    }
    const bool send = wantSend && remoteReceives;
    const bool receive = wantReceive && remoteSends;
    // All four are cleared first so that exactly one is left. For example, SendRecv against a
    // remote "sendonly" gives send false and receive true, hence "recvonly".
    for (const char* attribute : kDirections) medium.clearAttribute(attribute);
    medium.addAttribute(send && receive ? "sendrecv" : send ? "sendonly" : receive ? "recvonly" : "inactive");
  }
}

}  // namespace mdl
