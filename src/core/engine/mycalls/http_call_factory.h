#pragma once

#include "engine/mycalls/ihttp_call_channel.h"

namespace mdl {

class ITimerSource;

// The account's server-placed calls: each a mdl::HttpCallChannel with a
// call-control manager of its own. A call for a dialog of the list is taken
// as one on this client ("soft") until its dialog names the device.
class HttpCallFactory : public IHttpCallFactory {
 public:
  // The timers outlive the factory and its calls.
  explicit HttpCallFactory(ITimerSource& timers) : timers_(timers) {}

  // Null without a contact.
  IHttpCallChannel::Ptr CreatePlacedCall(IUserAccount& account, const std::wstring& target,
                                         const std::shared_ptr<Contact>& contact, const std::wstring& deviceType,
                                         const std::wstring& extra, const std::wstring& callId) override;
  IHttpCallChannel::Ptr CreateFromRemoteCall(IUserAccount& account, const std::wstring& party,
                                             const std::shared_ptr<Contact>& contact,
                                             const IRemoteCallChannel::Ptr& remoteCall) override;

 private:
  ITimerSource& timers_;
};

}  // namespace mdl
