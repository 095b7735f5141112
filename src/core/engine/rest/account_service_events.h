#pragma once

#include <map>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/iremote_call_channel.h"

namespace mdl {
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
// the user's calls on every device. Every value is a JSON string (numbers
// and booleans as text, an empty list as ""); a target parameter's value
// reaches the page exactly as the server sent it.
//
// Not yet: the own presence ("presence") and the calls under CTI control
// ("ctiCall..."), whose managers do not report what the events carry.
// GUI thread.
class AccountServiceEvents : private boost::noncopyable {
 public:
  explicit AccountServiceEvents(mdl::IUserAccount& account);
  AccountServiceEvents(mdl::IUserAccount& account, const boost::shared_ptr<mdl::INotificationCentre>& centre);
  ~AccountServiceEvents();

  // Follows the account's queue and calls managers from now on.
  void ConnectEvents();
  // "remoteCallCreated" for every call the account knows now.
  void SendRemoteCalls();

  void OnQueuesUpdated();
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
  static void AddRemoteCall(const mdl::IRemoteCallChannel& call, boost::property_tree::wptree& tree);

  mdl::IUserAccount& account_;
  const boost::shared_ptr<mdl::INotificationCentre> centre_;
  Signal<void()>::Connection queuesChanged_;
  Signal<void(std::int32_t)>::Connection queuesTerminated_;
  Signal<void(mdl::IRemoteCallChannel::Ptr)>::Connection callCreated_;
  Signal<void(mdl::IRemoteCallChannel::Ptr)>::Connection callTerminated_;
  // Each call's "updated", until it ends.
  std::map<const mdl::IRemoteCallChannel*, Signal<void()>::Connection> callUpdated_;
};

}  // namespace sdk::rest
