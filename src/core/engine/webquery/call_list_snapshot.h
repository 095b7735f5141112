#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/webquery/javascript_query_result.h"

namespace mdl {

class ILocalCallManager;
class IUserAccount;

// The answers of a "callAPI" "Get": every call's JSON text, and the list of
// all of them, written once from the calls on the GUI thread.
struct CallListTexts {
  std::vector<std::pair<std::wstring, std::wstring>> calls;  // id, the call's object
  std::wstring all;                                           // {"calls": [...]}, or {}

  static CallListTexts Of(const std::vector<ILocalCallChannel::Ptr>& channels, IUserAccount* account);
  // The answer to a "Get" query's "event": one call ("callId") or all.
  JavascriptQueryResult Answer(const boost::property_tree::wptree& event) const;
};

// The "callAPI" "Get" answers kept ready as the account's calls come, change
// and go, so that a query from the local web server is answered on the
// server's thread from the last copy instead of waiting for the GUI thread.
// Follow and every update run on the GUI thread; TryAnswer on any thread.
class CallListSnapshot : private boost::noncopyable {
 public:
  CallListSnapshot();
  ~CallListSnapshot();

  // Follows the calls of `calls` for `account` (both may be null), in place
  // of any earlier ones.
  void Follow(ILocalCallManager* calls, IUserAccount* account);
  // The answer of a "callAPI" "Get" query; nothing for any other query,
  // which the GUI thread must answer.
  std::optional<JavascriptQueryResult> TryAnswer(const boost::property_tree::wptree& query) const;
  // Writes the copy anew from the calls.
  void Refresh();

 private:
  void OnAdded(const ILocalCallChannel::Ptr& channel);
  void OnRemoved(const ILocalCallChannel::Ptr& channel);
  void FollowRemoteCalls();

  ILocalCallManager* calls_ = nullptr;
  IUserAccount* account_ = nullptr;
  IMyCallsManager* remoteCalls_ = nullptr;
  std::vector<ILocalCallChannel::ChannelSignal::Connection> managerConnections_;
  std::vector<IMyCallsManager::RemoteCallSignal::Connection> remoteConnections_;
  std::map<std::wstring, std::vector<ILocalCallChannel::ChannelSignal::Connection>> channelConnections_;
  mutable std::mutex mutex_;
  std::shared_ptr<const CallListTexts> texts_;
};

}  // namespace mdl
