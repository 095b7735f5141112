#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>

#include "engine/media/rtp_encryption_level.h"

namespace mdl {

class ICallMedia;
class IUserAccount;
class Session;
class VoiceEngine;
struct OutgoingCallRequest;

// How the program makes the media legs of new calls on the voice engine:
// over the incoming call's session, or towards an outgoing call's target.
// Each may throw the media library's exception.
struct CallLegMakers {
  std::function<std::unique_ptr<ICallMedia>(const std::shared_ptr<VoiceEngine>&, const boost::shared_ptr<Session>&,
                                            PreferedRTPEncryptionLevel)>
      incoming;
  std::function<std::unique_ptr<ICallMedia>(const std::shared_ptr<VoiceEngine>&, const OutgoingCallRequest&,
                                            PreferedRTPEncryptionLevel)>
      outgoing;
};

// The program's legs: the SDP channel of the media library, for `account`
// (which outlives every call it has).
CallLegMakers SdpCallLegs(IUserAccount& account);

}  // namespace mdl
