#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/call/ilocal_call_channel.h"
#include "engine/call/iremote_call_channel.h"
#include "engine/callcontrol/icall_control_manager.h"

namespace mdl {

class Contact;
class IUserAccount;

// A call the telephony server places and controls for the user (click to
// call from one of the user's devices, or a call on another device of the
// user that this client may drive). The call rows treat it as a local call;
// it carries no media: it asks the server for every action and follows the
// dialog of the user's device that the dialog list reports. GUI thread.
class IHttpCallChannel : public ILocalCallChannel {
 public:
  enum CallState : std::int32_t {
    Idle = 0,
    Trying = 1,
    Early = 2,
    // Connected; also where a cancelled transfer leaves the call.
    Confirmed = 3,
    Terminated = 4,
    // The server refused to place the call.
    Failed = 5,
    TransferStarted = 6,
    Transferring = 7,
  };

  typedef boost::shared_ptr<IHttpCallChannel> Ptr;
  using CallStateSignal = Signal<void(CallState)>;
  using RegisteredDevice = callcontrol::ICallControlManager::RegisteredDevice;

  // Both answer 1: the server's answer is not followed.
  virtual int ResumeParkedCall(const RegisteredDevice& device) = 0;
  virtual int MoveCall(const RegisteredDevice& device) = 0;
  // Takes the call over into this client (Replaces of the bound dialog);
  // nothing while no dialog is bound.
  virtual void PickUp() = 0;
  // This client asked the server to place the call.
  virtual bool IsPlacedByClient() const = 0;
  // The id under which the server knows the call: the one given at
  // creation, then the server's answer, then the bound dialog's.
  virtual std::wstring GetInitialCallId() const = 0;
  virtual std::wstring GetRemoteDeviceCallId() const = 0;
  // Binds the dialog-list call whose dialog is this call's (its Call-ID or
  // its "brisol-cti-initial-callid" is GetInitialCallId); a second one is
  // refused and the first stays.
  virtual void SetRemoteCallChannel(const IRemoteCallChannel::Ptr& call) = 0;
  // Empty while none is bound.
  virtual IRemoteCallChannel::Ptr GetRemoteCallChannel() const = 0;
  virtual CallStateSignal::Connection ConnectOnCallStateChanged(const CallStateSignal::Slot& slot) = 0;
  // The text given at creation, unchanged.
  virtual std::wstring GetExtraInfo() const = 0;
  virtual boost::shared_ptr<callcontrol::ICallControlManager> GetCallControlManager() const = 0;
  virtual std::wstring GetSelectedDevice() const = 0;
  // The number given, else the address of the remote party.
  virtual std::wstring GetDestination() const = 0;
  virtual CallState GetCallState() const = 0;

  // The bound dialog's Call-ID, else GetInitialCallId.
  virtual std::wstring GetCTICallId() const = 0;
  virtual bool HasCTICallId(const std::wstring& callId) const = 0;
  // The bound dialog's Call-ID, else the call's own id (how the my-calls
  // manager finds the call of an ended dialog).
  virtual std::wstring GetCallId() const = 0;
  virtual bool IsConference() const = 0;
  virtual bool GetParkState() const = 0;
  virtual bool IsInTransferMode() const = 0;
};

// Where HTTP calls come from.
class IHttpCallFactory {
 public:
  virtual ~IHttpCallFactory() = default;
  // A call the server places from the device type `deviceType` to `target`;
  // `extra` is kept for the caller, `callId` is empty for a new request.
  virtual IHttpCallChannel::Ptr CreatePlacedCall(IUserAccount& account, const std::wstring& target,
                                                 const std::shared_ptr<Contact>& contact,
                                                 const std::wstring& deviceType, const std::wstring& extra,
                                                 const std::wstring& callId) = 0;
  // A call for a dialog of the list; its own id is the dialog's
  // "brisol-cti-initial-callid" parameter.
  virtual IHttpCallChannel::Ptr CreateFromRemoteCall(IUserAccount& account, const std::wstring& party,
                                                     const std::shared_ptr<Contact>& contact,
                                                     const IRemoteCallChannel::Ptr& remoteCall) = 0;
};

}  // namespace mdl
