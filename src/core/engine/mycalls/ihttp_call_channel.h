#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/call/iremote_call_channel.h"

namespace mdl {

class Contact;
class IUserAccount;

// A call the telephony server controls on the user's behalf: one it placed
// at the client's request, or one on another device of the user that this
// client may control. GUI thread.
class IHttpCallChannel {
 public:
  typedef boost::shared_ptr<IHttpCallChannel> Ptr;

  virtual ~IHttpCallChannel() = default;
  // The call's own id from the server; empty until its request gave one.
  virtual std::wstring GetHttpCallId() const = 0;
  // The attached dialog-list call, empty when none.
  virtual IRemoteCallChannel::Ptr GetRemoteCallChannel() const = 0;
  // The call then follows the dialog.
  virtual void SetRemoteCallChannel(const IRemoteCallChannel::Ptr& call) = 0;
  // The attached dialog's call id, else the call's own.
  virtual std::wstring GetCallId() const = 0;
  // Ends the call's requests; nothing is waited for.
  virtual void Stop() = 0;
};

// Where HTTP calls come from (the server-controlled calls' component).
class IHttpCallFactory {
 public:
  virtual ~IHttpCallFactory() = default;
  // A call the server places from `deviceId` to `target`.
  virtual IHttpCallChannel::Ptr CreatePlacedCall(IUserAccount& account, const std::wstring& target,
                                                 const std::shared_ptr<Contact>& contact,
                                                 const std::wstring& deviceId, const std::wstring& answerPlace,
                                                 const std::wstring& callId) = 0;
  // A call for a dialog of the list; its own id is the dialog's
  // "brisol-cti-initial-callid" parameter.
  virtual IHttpCallChannel::Ptr CreateFromRemoteCall(IUserAccount& account, const std::wstring& party,
                                                     const std::shared_ptr<Contact>& contact,
                                                     const IRemoteCallChannel::Ptr& remoteCall) = 0;
};

}  // namespace mdl
