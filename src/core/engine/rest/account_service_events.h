#pragma once

#include <map>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"
#include "engine/call/iremote_call_channel.h"

namespace mdl {
class ICTICallChannel;
class INotificationCentre;
class IUserAccount;
}  // namespace mdl

namespace sdk::rest {

// The notification an event for the embedded web pages goes out in; its
// payload is the event's JSON text (std::wstring).
inline constexpr wchar_t kJavascriptEvent[] = L"JAVASCRIPT_EVENT";

// The account's happenings as JSON events for the embedded web pages, each
// posted on the notification centre as "JAVASCRIPT_EVENT": "queueEvent"
// when the queue statistics change or their subscription ends,
// "remoteCallCreated", "remoteCallUpdated" and "remoteCallTerminated" for
// the user's calls on every device, "presence" when the server tells the
// user's own presence, and "ctiCallCreated", "ctiCallUpdated" and
// "ctiCallTerminated" for the calls under the server's call control (the
// call's object from the server's document, copied whole). Every value is
// a JSON string (numbers and booleans as text, an empty list as ""); a
// target parameter's value reaches the page exactly as the server sent it.
// GUI thread.
class AccountServiceEvents : private boost::noncopyable {
 public:
  explicit AccountServiceEvents(mdl::IUserAccount& account);
  AccountServiceEvents(mdl::IUserAccount& account, const boost::shared_ptr<mdl::INotificationCentre>& centre);
  ~AccountServiceEvents();

  // Follows the account's queue, presence, calls and CTI call managers
  // from now on (those the account has).
  void ConnectEvents();
  // "remoteCallCreated" for every call the account knows now.
  void SendRemoteCalls();

  void OnQueuesUpdated();
  void OnPresenceUpdated();
  void OnCTICallCreated(const boost::shared_ptr<mdl::ICTICallChannel>& call);
  void OnCTICallUpdated(const boost::shared_ptr<mdl::ICTICallChannel>& call);
  void OnCTICallTerminated(const boost::shared_ptr<mdl::ICTICallChannel>& call);
  void OnRemoteCallCreated(const mdl::IRemoteCallChannel::Ptr& call);
  void OnRemoteCallUpdated(const mdl::IRemoteCallChannel::Ptr& call);
  void OnRemoteCallTerminated(const mdl::IRemoteCallChannel::Ptr& call);

  // The JSON text of a tree of texts: indented by four spaces a level,
  // members in order, every scalar a string; characters the JSON text
  // could not carry as they are escaped once ("\"", "\\", "/", control
  // characters, everything past U+00FF as \uXXXX, past U+FFFF as its
  // surrogate pair).
  static std::wstring ToJson(const boost::property_tree::wptree& tree);

 private:
  void Post(const wchar_t* heading, const boost::property_tree::wptree& tree);
  void PostCTICall(const wchar_t* type, const wchar_t* heading, const mdl::ICTICallChannel& call);
  void AddRemoteCall(const mdl::IRemoteCallChannel& call, boost::property_tree::wptree& tree) const;
  // A desk-phone call under the server's call control stands for it.
  bool IsMonitored(const mdl::IRemoteCallChannel& call) const;

  mdl::IUserAccount& account_;
  const boost::shared_ptr<mdl::INotificationCentre> centre_;
  Signal<void()>::Connection queuesChanged_;
  Signal<void(std::int32_t)>::Connection queuesTerminated_;
  Signal<void()>::Connection presence_;
  Signal<void(mdl::IRemoteCallChannel::Ptr)>::Connection callCreated_;
  Signal<void(mdl::IRemoteCallChannel::Ptr)>::Connection callTerminated_;
  // Each call's "updated", until it ends.
  std::map<const mdl::IRemoteCallChannel*, Signal<void()>::Connection> callUpdated_;
  boost::signals2::scoped_connection ctiCreated_;
  boost::signals2::scoped_connection ctiUpdated_;
  boost::signals2::scoped_connection ctiTerminated_;
};

}  // namespace sdk::rest
