#include "engine/webquery/call_service.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/inotification_centre.h"
#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/icontact.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/remote_id.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/rest/account_service_events.h"
#include "engine/webquery/call_details.h"
#include "engine/webquery/contact_lookup.h"

namespace sdk {

namespace {

brisol::LogChannel s_callEventsLog(L"restapi");

using CallTree = boost::property_tree::wptree;
using mdl::ILocalCallChannel;

std::wstring Flag(bool value) { return value ? L"true" : L"false"; }

// The address a withheld identity is given (RFC 3323).
constexpr wchar_t kAnonymousAddress[] = L"anonymous@anonymous.invalid";

// Whole seconds from 1970 on the channel's clock; 0 before the call connects.
std::int64_t StartSeconds(const ILocalCallChannel& channel) {
  const boost::posix_time::ptime start = channel.GetStartTime();
  if (start.is_special()) return 0;
  return (start - boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1))).total_seconds();
}

}  // namespace

std::int32_t PageCallState(const ILocalCallChannel& channel) {
  const std::int32_t state = channel.GetState();
  if (state < ILocalCallChannel::StateFailed) return state;
  if (state > ILocalCallChannel::StateFailed) return state + 2;
  mdl::CallFailureInfo failure;
  if (channel.GetFailureInfo(failure)) {
    if (failure.statusCode == 486) return 4;
    if (failure.statusCode == 603) return 5;
  }
  return 6;
}

CallTree CallToJson(const ILocalCallChannel::Ptr& channel, mdl::IUserAccount* account) {
  const boost::shared_ptr<mdl::IContact> contact = channel->GetContact();
  const mdl::CallDetails details = mdl::CallDetails::Of(*channel, account);
  std::wstring partyName = contact ? contact->GetDisplayName() : std::wstring();
  std::wstring partyId = contact ? contact->GetAddress() : std::wstring();
  // A colleague the search has found is named as the directory names them.
  mdl::IContactLookup* list = account ? account->GetContactLookup() : nullptr;
  if (list && !partyId.empty() && partyId != kAnonymousAddress) {
    if (const auto found = mdl::FindByIdentityAddress(list->GetRemoteContacts(), partyId)) {
      if (const std::wstring userId = mdl::UserIdOf(*found); !userId.empty()) partyId = userId;
      if (const std::wstring name = found->GetDisplayName(); !name.empty()) partyName = name;
    }
  }
  CallTree tree;
  tree.put(L"callId", channel->GetId());
  tree.put(L"x-brisol-cti-call-id", details.ctiCallId);
  tree.put(L"remotePartyDisplayName", partyName);
  tree.put(L"remotePartyDisplayNumber", contact ? contact->GetPhoneNumber() : std::wstring());
  tree.put(L"remotePartyId", partyId);
  tree.put(L"remoteCallId", details.remoteCallId);
  tree.put(L"originalCallId", details.originalCallId);
  tree.put(L"diversionReason", details.diversionReason);
  mdl::RemoteId transferredBy;
  if (details.divertedBy) {
    CallTree party;
    const bool anonymous = details.divertedBy->IsAnonymous();
    party.put(L"name", anonymous ? std::wstring(L"Anonymous") : details.divertedBy->GetDisplayName());
    party.put(L"phoneNumber", anonymous ? std::wstring(L"Anonymous") : details.divertedBy->GetPhoneNumber());
    party.put(L"aor", details.divertedBy->GetAddress());
    tree.add_child(L"divertedBy", party);
  } else if (contact && contact->GetSecondaryRemoteId(transferredBy)) {
    CallTree party;
    if (transferredBy.IsAnonymous()) {
      party.put(L"name", L"Anonymous");
    } else {
      party.put(L"name", transferredBy.ToString());
      party.put(L"phoneNumber", transferredBy.GetPhoneNumber());
      party.put(L"aor", transferredBy.GetAddress());
    }
    tree.add_child(L"transferredBy", party);
  }
  tree.put(L"incoming", Flag(channel->IsIncoming()));
  tree.put(L"metadata", std::wstring());
  tree.put(L"startTime", std::to_wstring(StartSeconds(*channel)));
  tree.put(L"statusEnum", std::to_wstring(PageCallState(*channel)));
  tree.put(L"parkAllowed", Flag(details.parkAllowed));
  return tree;
}

CallService::CallService(mdl::ILocalCallManager& calls, FailureDescriber describeFailure,
                         boost::shared_ptr<mdl::INotificationCentre> centre, mdl::IUserAccount* account)
    : calls_(calls), describeFailure_(std::move(describeFailure)), centre_(std::move(centre)), account_(account) {
  createdConnection_ = calls_.ConnectOnChannelAdded([this](ILocalCallChannel::Ptr c) { onCallCreated(c); });
  terminatedConnection_ = calls_.ConnectOnChannelRemoved([this](ILocalCallChannel::Ptr c) { onCallTerminated(c); });
}

CallService::~CallService() = default;

void CallService::EnableNotification(bool enabled) {
  BLOG_INFO(s_callEventsLog) << L"CallService notification is " << (enabled ? L"enabled" : L"disabled");
  notificationEnabled_ = enabled;
}

void CallService::Post(const CallTree& tree) {
  if (!notificationEnabled_ || !centre_) return;
  const std::wstring text = rest::AccountServiceEvents::ToJson(tree);
  BLOG_DEBUG(s_callEventsLog) << L"JavascriptNotify " << tree.get<std::wstring>(L"eventType", L"") << L":\r\n" << text;
  centre_->Post(boost::make_shared<mdl::NotificationBase>(rest::kJavascriptEvent, text));
}

void CallService::SendCallStatus(const ILocalCallChannel::Ptr& channel, const std::wstring& status,
                                 const std::wstring& failReason) {
  CallTree tree = CallToJson(channel, account_);
  tree.put(L"eventType", L"callStatus");
  tree.put(L"status", status);
  tree.put(L"failReason", failReason);
  Post(tree);
}

void CallService::onCallCreated(const ILocalCallChannel::Ptr& channel) {
  const std::wstring id = channel->GetId();
  BLOG_DEBUG(s_callEventsLog) << L"CallService::onCallCreated(channel: " << id << L")";
  followed_[id] = channel;
  stateConnections_[id] = channel->ConnectOnStateChanged([this](ILocalCallChannel::Ptr c) { onStateChanged(c); });
  SendCallStatus(channel, L"created", std::wstring());
  remoteCallIds_.emplace(id, RemoteCallIdOf(channel));
}

std::wstring CallService::RemoteCallIdOf(const ILocalCallChannel::Ptr& channel) const {
  return account_ ? mdl::CallDetails::RemoteCallIdOf(*channel, *account_) : std::wstring();
}

void CallService::SendRemoteCallTerminated(const std::wstring& remoteCallId) {
  if (remoteCallId.empty()) {
    BLOG_DEBUG(s_callEventsLog) << L"Call ID is empty";
    return;
  }
  CallTree tree;
  tree.put(L"eventType", L"remoteCallTerminated");
  tree.put(L"callId", remoteCallId);
  Post(tree);
}

bool CallService::IsStateUnchanged(const ILocalCallChannel::Ptr& channel) {
  const boost::shared_ptr<mdl::IContact> contact = channel->GetContact();
  Snapshot now{contact ? contact->GetDisplayName() : std::wstring(),
               contact ? contact->GetPhoneNumber() : std::wstring(), channel->GetStateText()};
  const auto found = lastStates_.find(channel->GetId());
  const bool known = found != lastStates_.end();
  const Snapshot before = known ? found->second : Snapshot();
  lastStates_[channel->GetId()] = now;
  if (!known) return false;
  return before.state == now.state && (before.name == now.name || before.number == now.number);
}

void CallService::onStateChanged(const ILocalCallChannel::Ptr& channel) {
  const std::wstring id = channel->GetId();
  BLOG_DEBUG(s_callEventsLog) << L"CallService::onStateChanged(channel: " << id << L", state: " << PageCallState(*channel)
                    << L")";
  if (IsStateUnchanged(channel)) return;
  const ILocalCallChannel::State state = channel->GetState();
  std::wstring failReason;
  std::wstring message;
  if (state == ILocalCallChannel::StateFailed) {
    failReason = L"Unknown";
    if (describeFailure_) {
      const FailureText failure = describeFailure_(channel);
      if (failure.valid) {
        failReason = failure.reason;
        message = failure.message;
      }
    }
  }
  if (state == ILocalCallChannel::StateTransferring || state == ILocalCallChannel::StateBlindTransferring) {
    // Only the call that transferred last is followed.
    transferConnection_ = channel->ConnectOnTransferCompleted(
        [this](ILocalCallChannel::Ptr c, long code, const std::wstring& to) { OnTransferCompleted(c, code, to); });
  }
  if (followed_.count(id)) {
    SendCallStatus(channel, channel->GetStateText(), failReason);
    if (state == ILocalCallChannel::StateFailed) {
      CallTree tree;
      tree.put(L"eventType", L"callFailed");
      tree.put(L"callId", id);
      tree.put(L"message", message);
      tree.put(L"reason", failReason);
      Post(tree);
    }
  }
  if (state == ILocalCallChannel::StateDisconnected) {
    std::wstring remoteCallId = RemoteCallIdOf(channel);
    const auto stored = remoteCallIds_.find(id);
    if (stored != remoteCallIds_.end()) {
      if (remoteCallId.empty()) remoteCallId = stored->second;
      remoteCallIds_.erase(stored);
    }
    SendRemoteCallTerminated(remoteCallId);
  }
}

void CallService::onCallTerminated(const ILocalCallChannel::Ptr& channel) {
  const std::wstring id = channel->GetId();
  BLOG_DEBUG(s_callEventsLog) << L"CallService::onCallTerminated(channel: " << id << L")";
  if (followed_.count(id)) {
    SendCallStatus(channel, L"finalterminated", std::wstring());
    const auto stored = remoteCallIds_.find(id);
    if (stored != remoteCallIds_.end()) {
      SendRemoteCallTerminated(stored->second);
      remoteCallIds_.erase(stored);
    }
    followed_.erase(id);
  }
  stateConnections_.erase(id);
  lastStates_.erase(id);
  remoteCallIds_.erase(id);
}

void CallService::OnTransferCompleted(const ILocalCallChannel::Ptr& channel, long code,
                                      const std::wstring& destination) {
  const std::wstring id = channel->GetId();
  BLOG_DEBUG(s_callEventsLog) << L"Handle Transfer Completed for call " << id << L". ResponseCode=" << code
                    << L". Destination=" << destination;
  if (code < 400 || followed_.count(id) == 0) return;
  CallTree tree;
  tree.put(L"eventType", L"transferFailed");
  tree.put(L"callId", id);
  tree.put(L"failedResponseCode", std::to_wstring(code));
  tree.put(L"destinationName", destination);
  Post(tree);
}

void CallService::SendOngoingCalls() {
  for (const auto& [id, channel] : followed_) {
    SendCallStatus(channel, L"created", std::wstring());
    for (const ILocalCallChannel::Ptr& live : calls_.GetChannels()) {
      if (live->GetId() == id) {
        SendCallStatus(live, live->GetStateText(), std::wstring());
        break;
      }
    }
  }
}

}  // namespace sdk
