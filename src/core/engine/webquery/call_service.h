#pragma once

#include <functional>
#include <map>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"

namespace mdl {
class INotificationCentre;
class ILocalCallManager;
class IUserAccount;
}  // namespace mdl

namespace sdk {

// What the user is told about a call that failed: the short reason and the
// longer message. The application's describer also plays the failure's
// tone; without one the reason is "Unknown" and the message empty.
struct FailureText {
  bool valid = false;
  std::wstring reason;
  std::wstring message;
};
using FailureDescriber = std::function<FailureText(const mdl::ILocalCallChannel::Ptr&)>;

// The page's number for a call's state: the engine's state, with a failure
// told apart by its status (486: 4, 603: 5, else 6) and the states past it
// moved up by two (7 to 18).
std::int32_t PageCallState(const mdl::ILocalCallChannel& channel);

// One call's event JSON ("callId" ... "parkAllowed"); the account, when
// given, tells the call's counterpart on all devices and whether it parks.
boost::property_tree::wptree CallToJson(const mdl::ILocalCallChannel::Ptr& channel,
                                        mdl::IUserAccount* account = nullptr);

// Follows the user's calls on this device and tells the pages about them,
// each event a "JAVASCRIPT_EVENT" notification on the notification centre:
// "callStatus" when a call is created ("created"), changes state (its state
// text) or ends ("finalterminated"); "callFailed" when it fails;
// "transferFailed" when a transfer it started fails (400 or more);
// "remoteCallTerminated" once for a call linked to one of the user's calls
// on all devices, when it is disconnected or else when it ends. A state
// report that changes nothing the page shows (same state text, and the
// name or the number the same) is not repeated. Sending is off until
// EnableNotification; the calls are followed meanwhile, so that
// SendOngoingCalls can tell a page that comes later. GUI thread.
class CallService : private boost::noncopyable {
 public:
  CallService(mdl::ILocalCallManager& calls, FailureDescriber describeFailure,
              boost::shared_ptr<mdl::INotificationCentre> centre, mdl::IUserAccount* account = nullptr);
  ~CallService();

  void EnableNotification(bool enabled);
  // "created" and the current state for every followed call, in id order.
  void SendOngoingCalls();

 private:
  struct Snapshot {
    std::wstring name;
    std::wstring number;
    std::wstring state;
  };

  void onCallCreated(const mdl::ILocalCallChannel::Ptr& channel);
  void onCallTerminated(const mdl::ILocalCallChannel::Ptr& channel);
  void onStateChanged(const mdl::ILocalCallChannel::Ptr& channel);
  void OnTransferCompleted(const mdl::ILocalCallChannel::Ptr& channel, long code, const std::wstring& destination);
  bool IsStateUnchanged(const mdl::ILocalCallChannel::Ptr& channel);
  void SendCallStatus(const mdl::ILocalCallChannel::Ptr& channel, const std::wstring& status,
                      const std::wstring& failReason);
  void Post(const boost::property_tree::wptree& tree);
  void SendRemoteCallTerminated(const std::wstring& remoteCallId);
  std::wstring RemoteCallIdOf(const mdl::ILocalCallChannel::Ptr& channel) const;

  mdl::ILocalCallManager& calls_;
  FailureDescriber describeFailure_;
  boost::shared_ptr<mdl::INotificationCentre> centre_;
  std::map<std::wstring, mdl::ILocalCallChannel::Ptr> followed_;
  std::map<std::wstring, mdl::ILocalCallChannel::ChannelSignal::Connection> stateConnections_;
  std::map<std::wstring, Snapshot> lastStates_;
  // Each call's counterpart as it was when the call came: a call's link may
  // be gone from the list by the time it ends.
  std::map<std::wstring, std::wstring> remoteCallIds_;
  mdl::IUserAccount* account_ = nullptr;
  mdl::ILocalCallChannel::TransferCompletedSignal::Connection transferConnection_;
  Signal<void(mdl::ILocalCallChannel::Ptr)>::Connection createdConnection_;
  Signal<void(mdl::ILocalCallChannel::Ptr)>::Connection terminatedConnection_;
  bool notificationEnabled_ = false;
};

}  // namespace sdk
