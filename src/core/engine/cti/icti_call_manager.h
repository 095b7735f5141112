#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

namespace mdl {

class CTICallInfo;
class Contact;
class ICTICallChannel;
namespace adhocconf {
class IAdHocCTIConfChannel;
}

// The account's registry of the calls the server controls (CTI calls), by
// their CTI call id; "-1" is an outgoing call this client asked the server
// for and the server has not reported yet. Starting its service part
// follows the server's call-state notifications, stopping it stops that.
// GUI thread.
class ICTICallManager {
 public:
  using ChannelPtr = boost::shared_ptr<ICTICallChannel>;
  using ChannelSignal = boost::signals2::signal<void(ChannelPtr)>;
  using ChangedSignal = boost::signals2::signal<void()>;

  virtual ~ICTICallManager() = default;

  // A channel for a call the server reported; empty without a call id.
  virtual ChannelPtr CreateCTICallChannel(std::shared_ptr<CTICallInfo> info) = 0;
  // The channel of an outgoing call from the device of `deviceType`, kept
  // under "-1" and announced; the channel asks the server to place it.
  virtual ChannelPtr CreateCTICallChannel(const std::wstring& address, Contact& contact, std::wstring deviceType,
                                          bool diversionBypass, bool intrusion) = 0;
  // A channel is to be shown (once per channel).
  virtual boost::signals2::connection ConnectOnCTICallCreated(const ChannelSignal::slot_type& slot) = 0;
  virtual boost::signals2::connection ConnectOnCTICallUpdated(const ChannelSignal::slot_type& slot) = 0;
  virtual boost::signals2::connection ConnectOnCTICallTerminated(const ChannelSignal::slot_type& slot) = 0;
  // The set of channels or their states changed: read the count and list again.
  virtual boost::signals2::connection ConnectOnCTICallsChanged(const ChangedSignal::slot_type& slot) = 0;
  // The calls on the user's other devices; 0 while "/general/enable-call-control" is off.
  virtual int GetCTICallsCount() const = 0;
  // Those calls, by call id (whatever the setting).
  virtual std::vector<ChannelPtr> GetCTICalls() = 0;
  // Empty when the id names none.
  virtual ChannelPtr GetCTICallChannel(const std::wstring& callId) = 0;
  // Ends the call kept under the id ("-1" included).
  virtual void OnCTICallRemoved(const std::wstring& callId) = 0;
  virtual void StopSubscription() = 0;
  // Ends every call and the conference.
  virtual void TerminateAll() = 0;
  // The account's one ad-hoc CTI conference.
  virtual boost::shared_ptr<adhocconf::IAdHocCTIConfChannel> GetAdHocCTIConfChannel() = 0;
};

}  // namespace mdl
