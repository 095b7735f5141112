/*
 * Turns a click-to-call request or a reported dialog into a server-placed call channel, passing
 * both through the same HttpCallChannel::Create with the shared timers.
 */
#include "engine/mycalls/http_call_factory.h"

#include "engine/callcontrol/icall_control_manager.h"
#include "engine/contact/contact.h"
#include "engine/mycalls/http_call_channel.h"

namespace mdl {

IHttpCallChannel::Ptr HttpCallFactory::CreatePlacedCall(IUserAccount& account, const std::wstring& target,
                                                        const std::shared_ptr<Contact>& contact,
                                                        const std::wstring& deviceType, const std::wstring& extra,
                                                        const std::wstring& callId) {
  // The channel takes the contact by reference, so a missing one ends here with null and callers
  // have to test the result.
  if (!contact) return nullptr;
  return HttpCallChannel::Create(account, timers_, target, *contact, deviceType, extra, callId);
}

IHttpCallChannel::Ptr HttpCallFactory::CreateFromRemoteCall(IUserAccount& account, const std::wstring& party,
                                                            const std::shared_ptr<Contact>& contact,
                                                            const IRemoteCallChannel::Ptr& remoteCall) {
  if (!contact || !remoteCall) return nullptr;
  // The id comes from the parameters on the dialog's local side. A dialog without the parameter
  // gives an empty id, which is also what a new request passes.
  IRemoteCallChannel::Params local;
  remoteCall->GetLocalTargetParams(local);
  const auto initial = local.find(L"brisol-cti-initial-callid");
  return HttpCallChannel::Create(account, timers_, party, *contact, callcontrol::kDeviceSoft, std::wstring(),
                                 initial == local.end() ? std::wstring() : initial->second);
}

}  // namespace mdl
