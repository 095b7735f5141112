#include "engine/webquery/call_list_snapshot.h"

#include <algorithm>

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/rest/account_service_events.h"
#include "engine/webquery/call_handler.h"

namespace mdl {

namespace {

brisol::LogChannel s_callListLog(L"restapi");

using Tree = boost::property_tree::wptree;

}  // namespace

CallListTexts CallListTexts::Of(const std::vector<ILocalCallChannel::Ptr>& channels, IUserAccount* account) {
  CallListTexts texts;
  Tree list;
  for (const ILocalCallChannel::Ptr& channel : channels) {
    if (!channel) continue;
    Tree call = CallHandler::channelToJson(channel, account);
    texts.calls.emplace_back(channel->GetId(), sdk::rest::AccountServiceEvents::ToJson(call));
    // Moved in, not copied: a copy rebuilds every index.
    list.push_back(std::make_pair(std::wstring(), Tree()))->second.swap(call);
  }
  if (list.empty()) {
    // No call: an empty object, not the empty text a tree without members writes as.
    texts.all = L"{}\n";
  } else {
    Tree answer;
    answer.add_child(L"calls", Tree()).swap(list);
    texts.all = sdk::rest::AccountServiceEvents::ToJson(answer);
  }
  return texts;
}

JavascriptQueryResult CallListTexts::Answer(const Tree& event) const {
  const std::wstring id = event.get<std::wstring>(L"callId", L"");
  if (id.empty()) {
    BLOG_DEBUG(s_callListLog) << L"No callId provided: send information for all calls";
    BLOG_DEBUG(s_callListLog) << all;
    return JavascriptQueryResult(all);
  }
  BLOG_DEBUG(s_callListLog) << L"CallId provided: send information for call: " << id;
  const auto found = std::find_if(calls.begin(), calls.end(), [&](const auto& call) { return call.first == id; });
  if (found == calls.end()) {
    BLOG_DEBUG(s_callListLog) << L"CallId not found";
    return JavascriptQueryResult(2, L"Not Found");
  }
  BLOG_DEBUG(s_callListLog) << found->second;
  return JavascriptQueryResult(found->second);
}

CallListSnapshot::CallListSnapshot() : texts_(std::make_shared<CallListTexts>(CallListTexts::Of({}, nullptr))) {}

CallListSnapshot::~CallListSnapshot() = default;

void CallListSnapshot::Follow(ILocalCallManager* calls, IUserAccount* account) {
  managerConnections_.clear();
  channelConnections_.clear();
  remoteConnections_.clear();
  remoteCalls_ = nullptr;
  calls_ = calls;
  account_ = account;
  if (calls_) {
    managerConnections_.push_back(calls_->ConnectOnChannelAdded([this](ILocalCallChannel::Ptr c) { OnAdded(c); }));
    managerConnections_.push_back(
        calls_->ConnectOnChannelRemoved([this](ILocalCallChannel::Ptr c) { OnRemoved(c); }));
    for (const ILocalCallChannel::Ptr& channel : calls_->GetChannels()) {
      if (channel) OnAdded(channel);
    }
  }
  Refresh();
}

void CallListSnapshot::OnAdded(const ILocalCallChannel::Ptr& channel) {
  // Connected before the call events' own slots, so that a page told of a
  // change and asking at once reads the call as it was told.
  auto& connections = channelConnections_[channel->GetId()];
  connections.clear();
  connections.push_back(channel->ConnectOnStateChanged([this](ILocalCallChannel::Ptr) { Refresh(); }));
  connections.push_back(channel->ConnectOnChannelUpdated([this](ILocalCallChannel::Ptr) { Refresh(); }));
  Refresh();
}

void CallListSnapshot::OnRemoved(const ILocalCallChannel::Ptr& channel) {
  channelConnections_.erase(channel->GetId());
  Refresh();
}

void CallListSnapshot::FollowRemoteCalls() {
  // The account makes its list of calls on all devices when it signs in,
  // so it is looked for at every update.
  IMyCallsManager* remote = account_ ? account_->GetMyCallsManager() : nullptr;
  if (remote == remoteCalls_) return;
  remoteConnections_.clear();
  remoteCalls_ = remote;
  if (!remote) return;
  remoteConnections_.push_back(remote->ConnectRemoteCallCreated([this](IRemoteCallChannel::Ptr) { Refresh(); }));
  remoteConnections_.push_back(remote->ConnectRemoteCallTerminated([this](IRemoteCallChannel::Ptr) { Refresh(); }));
}

void CallListSnapshot::Refresh() {
  FollowRemoteCalls();
  std::vector<ILocalCallChannel::Ptr> channels = calls_ ? calls_->GetChannels() : std::vector<ILocalCallChannel::Ptr>();
  // A call on its way out may still be listed while its removal is told.
  channels.erase(std::remove_if(channels.begin(), channels.end(),
                                [this](const ILocalCallChannel::Ptr& c) {
                                  return !c || channelConnections_.count(c->GetId()) == 0;
                                }),
                 channels.end());
  auto texts = std::make_shared<const CallListTexts>(CallListTexts::Of(channels, account_));
  const std::lock_guard<std::mutex> lock(mutex_);
  texts_ = std::move(texts);
}

std::optional<JavascriptQueryResult> CallListSnapshot::TryAnswer(const Tree& query) const {
  if (query.get<std::wstring>(L"eventType", L"") != L"callAPI") return std::nullopt;
  if (query.get<std::wstring>(L"requestType", L"") != L"Get") return std::nullopt;
  const boost::optional<const Tree&> event = query.get_child_optional(L"event");
  // The GUI thread's handler answers the malformed query as it always has.
  if (!event) return std::nullopt;
  std::shared_ptr<const CallListTexts> texts;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    texts = texts_;
  }
  BLOG_DEBUG(s_callListLog) << L"Call API: Get request received";
  return texts->Answer(*event);
}

}  // namespace mdl
