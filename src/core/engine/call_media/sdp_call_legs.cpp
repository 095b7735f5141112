/*
 * Fills in the two leg makers that a call media source calls for each new call. Both build an
 * SdpChannel for the account and hand it, owned, to an SdpCallMedia wrapper: the incoming one over
 * the given session, the outgoing one from the request's target and options.
 */
#include <memory>

#include "engine/call/icall_media_source.h"
#include "engine/call/sdp_call_media.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/contact/remote_id.h"
#include "engine/media/sdp/replaced_dialog.h"
#include "engine/media/sdp/sdp_channel.h"
#include "sip_manager/session.h"

namespace mdl {

CallLegMakers SdpCallLegs(IUserAccount& account) {
  CallLegMakers legs;
  legs.incoming = [&account](const std::shared_ptr<VoiceEngine>& engine, const boost::shared_ptr<Session>& session,
                             PreferedRTPEncryptionLevel level) -> std::unique_ptr<ICallMedia> {
    return std::make_unique<SdpCallMedia>(
        std::make_unique<SdpChannel>(account, engine, session->GetRemoteParty(), session, SendRecv, level));
  };
  legs.outgoing = [&account](const std::shared_ptr<VoiceEngine>& engine, const OutgoingCallRequest& request,
                             PreferedRTPEncryptionLevel level) -> std::unique_ptr<ICallMedia> {
    // Stays null when the call replaces nothing. The lambda owns the dialog and frees it on
    // return, once the channel is constructed; the channel is passed a bare pointer.
    std::unique_ptr<ReplacedDialog> replaced;
    // The party of the replaced dialog is the one called (an empty identity
    // cannot be copied).
    if (request.replaces) {
      replaced = std::make_unique<ReplacedDialog>(ReplacedDialog{
          *request.replaces, request.replacedParty ? *request.replacedParty : RemoteId(request.target, false),
          request.replacedProperties});
    }
    // The optional party goes in as a pointer into the request, or null when the request has none.
    return std::make_unique<SdpCallMedia>(std::make_unique<SdpChannel>(
        account, engine, request.target, replaced.get(), request.direction, request.answerMode, level,
        request.party ? &*request.party : nullptr));
  };
  return legs;
}

}  // namespace mdl
