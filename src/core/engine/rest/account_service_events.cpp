/*
 * Turns the signals of an account's managers into JSON texts and posts them on the notification
 * centre. Nothing flows before ConnectEvents; from then on each handler builds a property tree of
 * texts and hands it to Post, which writes it out through ToJson. Calls known earlier are told by
 * SendRemoteCalls, which takes the path of a new call. The one state kept between events is
 * callUpdated_, the "updated" connection of each remote call, added when the call is told and
 * dropped when it ends. Managers are asked of the account at each use, so one it lacks is simply
 * passed over.
 */
#include "engine/rest/account_service_events.h"

#include <algorithm>
#include <tuple>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/uri.h"
#include "sip_manager/bodies/cti_call_info.h"

namespace sdk::rest {

namespace {

using boost::property_tree::wptree;

// Takes the JSON of each posted event, masked; s_eventHandler gets a line for each CTI call
// signal.
static brisol::LogChannel s_engineApi(L"engineapi");
static brisol::LogChannel s_eventHandler(L"eventhandler");
// The referrer's number-forwarding rule, as the server marks it on the
// referred-by URI.
const resip::ExtensionParameter kFnrid("fnrid");

std::wstring Bool(bool value) { return value ? L"true" : L"false"; }

// Appends `text` to `out` as the inside of a JSON string; the quotes around it are the caller's.
// Used for member names as well as values, so a quote in a parameter's name can't break the
// document.
void Escape(const std::wstring& text, std::wstring& out) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  const auto unit = [&out](unsigned value) {
    out += L"\\u";
    // Four hex digits, highest first: 0x2192 is taken apart by shifts of 12, 8, 4 and 0 into 2, 1,
    // 9, 2. `value` has to fit 16 bits, since higher bits would be dropped.
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
  };
  for (const wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'/': out += L"\\/"; break;
      case L'\b': out += L"\\b"; break;
      case L'\f': out += L"\\f"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default: {
        // Unsigned, so that a negative wchar_t, where the type is signed, becomes a huge code and
        // ends as U+FFFD below instead of passing for a small one.
        const auto code = static_cast<std::uint32_t>(c);
        if (code >= 0x20 && code <= 0xFF) {
          out += c;
        } else if (code > 0xFFFF && code <= 0x10FFFF) {
          const std::uint32_t rest = code - 0x10000;
          unit(0xD800 + (rest >> 10));
          unit(0xDC00 + (rest & 0x3FF));
        } else {
          unit(code > 0x10FFFF ? 0xFFFD : code);
        }
      }
    }
  }
}

// Writes one node and, by recursion, what is under it. `depth` is the level of the node's own
// brackets; the caller has already written the indent and name before it.
void Write(const wptree& tree, int depth, std::wstring& out) {
  // empty() asks for children, not for text: a node without any is a scalar. An empty list can't
  // be told from an empty text here, so both come out as "". A node with children is written by
  // its children alone, its own text left out.
  if (tree.empty()) {
    out += L'"';
    Escape(tree.data(), out);
    out += L'"';
    return;
  }
  // Property trees mark array elements by empty names. One named child is enough to make the node
  // an object, so lists must be filled with unnamed entries throughout.
  const bool array = std::all_of(tree.begin(), tree.end(), [](const wptree::value_type& child) { return child.first.empty(); });
  out += array ? L"[\n" : L"{\n";
  // Children stand one level deeper than the closing bracket: at depth 1 they get 8 spaces and the
  // bracket 4.
  const std::wstring indent(static_cast<std::size_t>(4 * (depth + 1)), L' ');
  bool first = true;
  for (const auto& [name, child] : tree) {
    if (!first) out += L",\n";
    first = false;
    out += indent;
    if (!array) {
      out += L'"';
      Escape(name, out);
      out += L"\": ";
    }
    Write(child, depth + 1, out);
  }
  out += L'\n' + std::wstring(static_cast<std::size_t>(4 * depth), L' ') + (array ? L"]" : L"}");
}

// A target's parameters as members, a "." in a name nesting one level.
void AddParams(const mdl::IRemoteCallChannel::Params& params, const wchar_t* name, wptree& tree) {
  // Without parameters the member is left out altogether; adding the empty tree would show the
  // page an empty text instead.
  if (params.empty()) return;
  wptree members;
  // put() reads the key as a path: "x.y" makes a member x holding y. Only the key is split, a "."
  // in the value stays.
  for (const auto& [key, value] : params) members.put(key, value);
  tree.add_child(name, members);
}

}  // namespace

// The application's shared centre; the other constructor lets the caller choose one.
AccountServiceEvents::AccountServiceEvents(mdl::IUserAccount& account)
    : AccountServiceEvents(account, mdl::NotificationCentre::Instance()) {}

// The account is kept by reference and asked again at each event, so it has to outlive this
// object.
AccountServiceEvents::AccountServiceEvents(mdl::IUserAccount& account,
                                           const boost::shared_ptr<mdl::INotificationCentre>& centre)
    : account_(account), centre_(centre) {}

// The connection members end here, and with them the slots, which hold a bare `this`.
AccountServiceEvents::~AccountServiceEvents() = default;

// The slots capture `this`, so their connections are kept in members and must not outlive the
// object. Only later changes are heard: calls already there need SendRemoteCalls, which also
// subscribes to their updates.
void AccountServiceEvents::ConnectEvents() {
  if (mdl::IQueueManager* queues = account_.GetQueueManager()) {
    queuesChanged_ = queues->ConnectOnQueuesChanged([this] { OnQueuesUpdated(); });
    // The signal's number isn't used: the end of the subscription is told as one more full
    // "queueEvent", with whatever the manager lists at that moment.
    queuesTerminated_ = queues->ConnectOnQueuesTerminated([this](std::int32_t) { OnQueuesUpdated(); });
  }
  if (mdl::presence::IPersonalPresenceManager* presence = account_.GetPersonalPresenceManager()) {
    presence_ = presence->ConnectOnPresenceChanged([this] { OnPresenceUpdated(); });
  }
  if (mdl::IMyCallsManager* calls = account_.GetMyCallsManager()) {
    callCreated_ = calls->ConnectRemoteCallCreated([this](mdl::IRemoteCallChannel::Ptr call) { OnRemoteCallCreated(call); });
    callTerminated_ =
        calls->ConnectRemoteCallTerminated([this](mdl::IRemoteCallChannel::Ptr call) { OnRemoteCallTerminated(call); });
  }
  if (mdl::ICTICallManager* cti = account_.GetCTICallManager()) {
    using Channel = mdl::ICTICallManager::ChannelPtr;
    ctiCreated_ = cti->ConnectOnCTICallCreated([this](Channel call) { OnCTICallCreated(call); });
    ctiTerminated_ = cti->ConnectOnCTICallTerminated([this](Channel call) { OnCTICallTerminated(call); });
    ctiUpdated_ = cti->ConnectOnCTICallUpdated([this](Channel call) { OnCTICallUpdated(call); });
  }
}

void AccountServiceEvents::SendRemoteCalls() {
  mdl::IMyCallsManager* calls = account_.GetMyCallsManager();
  if (!calls) return;
  // Going through OnRemoteCallCreated also connects each call's "updated". A repeated run posts
  // the events again but adds no second connection.
  for (const mdl::IRemoteCallChannel::Ptr& call : mdl::IMyCallsManager::RemoteCalls(calls->GetRemoteCalls())) {
    OnRemoteCallCreated(call);
  }
}

// Sends the whole list each time, not the difference. Without a queue manager the event still goes
// out, with "queues" as an empty text.
void AccountServiceEvents::OnQueuesUpdated() {
  wptree tree;
  tree.put(L"eventType", std::wstring(L"queueEvent"));
  wptree queues;
  if (mdl::IQueueManager* manager = account_.GetQueueManager()) {
    for (const mdl::QueueInfo& queue : manager->GetQueues()) {
      wptree entry;
      entry.put(L"id", queue.id);
      entry.put(L"domain", queue.domain);
      entry.put(L"isActive", Bool(queue.active));
      // The pages read the key with its t.
      entry.put(L"isNightmote", Bool(queue.nightMode));
      entry.put(L"type", queue.queueType);
      entry.put(L"reason", queue.reason);
      entry.put(L"description", queue.description);
      entry.put(L"length", std::to_wstring(queue.length));
      entry.put(L"next", queue.next);
      entry.put(L"last", queue.last);
      entry.put(L"agents", std::to_wstring(queue.agents));
      entry.put(L"freeAgent", std::to_wstring(queue.freeAgents));
      // The empty name is what makes Write print "queues" as an array.
      queues.push_back(std::make_pair(std::wstring(), entry));
    }
  }
  tree.add_child(L"queues", queues);
  Post(L"JavascriptNotify queueEvent:\r\n", tree);
}

void AccountServiceEvents::OnPresenceUpdated() {
  mdl::presence::IPersonalPresenceManager* presence = account_.GetPersonalPresenceManager();
  // Unlike the queues, no event at all without a manager: there would be no presence to tell.
  if (!presence) return;
  std::wstring user;
  if (const boost::shared_ptr<mdl::IRemoteSettings> settings = account_.GetRemoteSettings()) {
    user = settings->GetUserId(L"") + L"@" + settings->GetDomain(L"");
  } else {
    // The same shape as with settings, both parts empty, so the "user" member is present either
    // way.
    user = L"@";
  }
  wptree tree;
  tree.put(L"eventType", std::wstring(L"presence"));
  tree.put(L"user", user);
  tree.put(L"activity", presence->GetActivity().id);
  tree.put(L"available", std::to_wstring(presence->GetAvailability()));
  tree.put(L"role", presence->GetRole());
  tree.put(L"note", presence->GetNote());
  Post(L"NotifyAllEvent OnPresenceUpdated:\r\n", tree);
}

// Common to "created" and "updated", which differ only in type and log heading: both carry the
// complete object, so a page can replace what it holds.
void AccountServiceEvents::PostCTICall(const wchar_t* type, const wchar_t* heading, const mdl::ICTICallChannel& call) {
  wptree tree;
  tree.put(L"eventType", std::wstring(type));
  // The server's own object: its names, its values as texts.
  tree.add_child(L"call", call.GetCTICallInfo().GetRawCall());
  Post(heading, tree);
}

void AccountServiceEvents::OnCTICallCreated(const boost::shared_ptr<mdl::ICTICallChannel>& call) {
  if (!call) return;
  BLOG_DEBUG(s_eventHandler) << L"Handle CTI Call Created : " << call->GetCTICallId();
  PostCTICall(L"ctiCallCreated", L"JavascriptNotify CTICallCreated:\r\n", *call);
}

void AccountServiceEvents::OnCTICallUpdated(const boost::shared_ptr<mdl::ICTICallChannel>& call) {
  if (!call) return;
  BLOG_DEBUG(s_eventHandler) << L"Handle CTI Call Updated : " << call->GetCTICallId();
  PostCTICall(L"ctiCallUpdated", L"JavascriptNotify CTICallUpdated:\r\n", *call);
}

void AccountServiceEvents::OnCTICallTerminated(const boost::shared_ptr<mdl::ICTICallChannel>& call) {
  if (!call) return;
  BLOG_DEBUG(s_eventHandler) << L"Handle CTI Call Terminated: " << call->GetCTICallId();
  wptree tree;
  tree.put(L"eventType", std::wstring(L"ctiCallTerminated"));
  // Only the id, directly under the root; the two other CTI events carry a "call" object there.
  tree.put(L"callId", call->GetCTICallId());
  Post(L"JavascriptNotify ctiCallTerminated:\r\n", tree);
}

// Looks for a monitored CTI channel that knows this call under one of its three ids. One match is
// enough; the search runs anew for each record, so the answer follows the CTI calls of the moment.
bool AccountServiceEvents::IsMonitored(const mdl::IRemoteCallChannel& call) const {
  mdl::ICTICallManager* cti = account_.GetCTICallManager();
  const std::wstring callId = call.GetCallId();
  // An empty id would equal any id a channel has not set, and the call would wrongly count as
  // monitored.
  if (!cti || callId.empty()) return false;
  for (const mdl::ICTICallManager::ChannelPtr& channel : cti->GetCTICalls()) {
    if (!channel || !channel->IsMonitored()) continue;
    for (const std::wstring& id :
         {channel->GetCTICallId(), channel->GetDeviceCallId(), channel->GetRemoteDeviceCallId()}) {
      if (id == callId) return true;
    }
  }
  return false;
}

// Fills the record that "created" and "updated" share. The order of the puts is the order of the
// members in the JSON text.
void AccountServiceEvents::AddRemoteCall(const mdl::IRemoteCallChannel& call, wptree& tree) const {
  // GetId() is also what the "terminated" event sends, so the pages can match the two. IsMonitored
  // compares GetCallId() instead; the two are not interchangeable here.
  tree.put(L"callId", call.GetId());
  // One pass for each side, with the getters as member pointers, giving "fromNumber", "toNumber"
  // and so on. The first row spells out the tuple type, which the second then takes.
  for (const auto& [side, get, internal] :
       {std::tuple<const wchar_t*, bool (mdl::IRemoteCallChannel::*)(mdl::RemoteId&) const,
                   bool (mdl::IRemoteCallChannel::*)() const>{L"from", &mdl::IRemoteCallChannel::GetFromIdentity,
                                                              &mdl::IRemoteCallChannel::IsFromInternal},
        {L"to", &mdl::IRemoteCallChannel::GetToIdentity, &mdl::IRemoteCallChannel::IsToInternal}}) {
    mdl::RemoteId party;
    // An unknown party still gets its members, as empty texts; whether the side is internal is
    // asked separately from that.
    const bool known = (call.*get)(party);
    tree.put(std::wstring(side) + L"DisplayName", known ? party.GetDisplayName() : std::wstring());
    tree.put(std::wstring(side) + L"Number", known ? party.GetNumberOrAddress() : std::wstring());
    tree.put(std::wstring(side) + L"Internal", Bool((call.*internal)()));
  }
  tree.put(L"isLocalCall", Bool(call.IsLocalCall()));
  tree.put(L"isOwnDevice", Bool(call.IsOnOwnAnswerPlace()));
  tree.put(L"isMonitored", Bool(IsMonitored(call)));
  mdl::IRemoteCallChannel::HistoryNote history;
  // Only a parked call names somebody: by name, else by number ("" and "300" give "300"). With
  // neither, the member is left out, as it is for other kinds of history.
  if (call.GetHistoryNote(history) && history.kind == mdl::IRemoteCallChannel::HistoryNote::Parked) {
    const std::wstring parker = history.partyName.empty() ? history.partyNumber : history.partyName;
    if (!parker.empty()) tree.put(L"parkedBy", parker);
  }
  tree.put(L"stateName", call.GetStateText());
  tree.put(L"fromAnswerPlace", call.GetFromAnswerPlace());
  tree.put(L"toAnswerPlace", call.GetToAnswerPlace());
  tree.put(L"pickupState", Bool(call.CanPickUp()));
  tree.put(L"info", call.GetInfo());
  resip::Uri referredBy;
  // A missing parameter and an empty one are treated alike: no "fnrid" member.
  if (call.GetReferredBy(referredBy) && referredBy.exists(kFnrid)) {
    const std::wstring fnrid = brisol::Utf8ToWide(referredBy.param(kFnrid).str());
    if (!fnrid.empty()) tree.put(L"fnrid", fnrid);
  }
  mdl::IRemoteCallChannel::Params params;
  call.GetRemoteTargetParams(params);
  AddParams(params, L"remoteParams", tree);
  // The same container serves both sides; emptied so that no remote parameter can show up among
  // the local ones.
  params.clear();
  call.GetLocalTargetParams(params);
  AddParams(params, L"localParams", tree);
}

void AccountServiceEvents::OnRemoteCallCreated(const mdl::IRemoteCallChannel::Ptr& call) {
  if (!call) return;
  // A call can be told more than once, by its signal and by SendRemoteCalls. The check keeps it to
  // one connection, hence one "remoteCallUpdated" for each change.
  if (!callUpdated_.count(call.get())) {
    // Weakly: the call's own signal must not keep it alive.
    const boost::weak_ptr<mdl::IRemoteCallChannel> weak = call;
    callUpdated_[call.get()] = call->ConnectOnUpdated([this, weak] {
      if (const auto live = weak.lock()) OnRemoteCallUpdated(live);
    });
  }
  wptree tree;
  tree.put(L"eventType", std::wstring(L"remoteCallCreated"));
  AddRemoteCall(*call, tree);
  Post(L"JavascriptNotify RemoteCallCreated:\r\n", tree);
}

void AccountServiceEvents::OnRemoteCallUpdated(const mdl::IRemoteCallChannel::Ptr& call) {
  if (!call) return;
  wptree tree;
  tree.put(L"eventType", std::wstring(L"remoteCallUpdated"));
  AddRemoteCall(*call, tree);
  Post(L"JavascriptNotify RemoteCallUpdated:\r\n", tree);
}

void AccountServiceEvents::OnRemoteCallTerminated(const mdl::IRemoteCallChannel::Ptr& call) {
  if (!call) return;
  // Before the event goes out, so nothing follows the call's end. The key is a bare address, which
  // a later call may get again; a stale entry would keep that call from being connected.
  callUpdated_.erase(call.get());
  wptree tree;
  tree.put(L"eventType", std::wstring(L"remoteCallTerminated"));
  tree.put(L"callId", call->GetId());
  Post(L"JavascriptNotify RemoteCallTerminated:\r\n", tree);
}

// The root starts at depth 0 and a line break closes the text. A tree without children gives ""
// and the line break.
std::wstring AccountServiceEvents::ToJson(const wptree& tree) {
  std::wstring out;
  Write(tree, 0, out);
  out += L'\n';
  return out;
}

void AccountServiceEvents::Post(const wchar_t* heading, const wptree& tree) {
  const std::wstring json = ToJson(tree);
  // Listeners must take the payload out as std::wstring exactly: any_cast accepts no other type.
  // They get the full text; only the log's copy below is masked.
  centre_->Post(boost::make_shared<mdl::NotificationBase>(kJavascriptEvent, boost::any(json)));
  BLOG_DEBUG(s_engineApi) << heading << brisol::MaskCredentials(json);
}

}  // namespace sdk::rest
