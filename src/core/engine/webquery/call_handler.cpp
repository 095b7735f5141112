#include "engine/webquery/call_handler.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/icontact.h"
#include "engine/contact/list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/webquery/call_details.h"
#include "engine/webquery/call_list_snapshot.h"
#include "engine/webquery/contact_lookup.h"

namespace mdl {

namespace {

brisol::LogChannel s_callApiLog(L"restapi");

using Tree = boost::property_tree::wptree;

std::wstring Decoded(const std::wstring& text) { return brisol::UrlUnescape(text, true); }

// As a stream writes it ("2026-Dec-19 09:00:00", "not-a-date-time"),
// without the stream: each new one makes a locale with a time facet, which
// cost a call list tens of microseconds per call.
std::wstring StartTimeText(const boost::posix_time::ptime& start) {
  return boost::posix_time::to_simple_wstring(start);
}

}  // namespace

CallHandler::CallHandler(std::function<IUserAccount*()> account) : account_(std::move(account)) {}

Tree CallHandler::channelToJson(const ILocalCallChannel::Ptr& channel, IUserAccount* account) {
  Tree tree;
  const boost::shared_ptr<IContact> contact = channel->GetContact();
  tree.put(L"callId", channel->GetId());
  tree.put(L"remotePartyDisplayName", contact ? contact->GetDisplayName() : std::wstring());
  tree.put(L"remotePartyId", contact ? contact->GetAddress() : std::wstring());
  tree.put(L"remoteCallId", account ? CallDetails::RemoteCallIdOf(*channel, *account) : std::wstring());
  tree.put(L"incoming", channel->IsIncoming() ? L"true" : L"false");
  tree.put(L"startTime", StartTimeText(channel->GetStartTime()));
  tree.put(L"statusEnum", std::to_wstring(static_cast<int>(channel->GetState())));
  return tree;
}

std::vector<ILocalCallChannel::Ptr> CallHandler::getCalls() const {
  IUserAccount* account = account_ ? account_() : nullptr;
  ILocalCallManager* calls = account ? account->GetLocalCallManager() : nullptr;
  return calls ? calls->GetChannels() : std::vector<ILocalCallChannel::Ptr>();
}

ILocalCallChannel::Ptr CallHandler::findCall(const std::wstring& id) const {
  for (const ILocalCallChannel::Ptr& channel : getCalls()) {
    if (channel->GetId() == id) return channel;
  }
  return nullptr;
}

JavascriptQueryResult CallHandler::handleRequest(const Tree& query) {
  const boost::optional<std::wstring> requestType = query.get_optional<std::wstring>(L"requestType");
  const boost::optional<const Tree&> event = query.get_child_optional(L"event");
  if (!requestType || !event) return JavascriptQueryResult(1, L"Invalid Query");
  BLOG_DEBUG(s_callApiLog) << L"Call API: " << *requestType << L" request received";
  if (*requestType == L"Delete") {
    const boost::optional<std::wstring> id = event->get_optional<std::wstring>(L"callId");
    if (!id) return JavascriptQueryResult(1, L"Missing Parameter 'callId'");
    if (id->empty()) return JavascriptQueryResult(1, L"Parameter 'callId' should not be empty.");
    if (const ILocalCallChannel::Ptr channel = findCall(*id)) channel->HangupClick();
    return JavascriptQueryResult(std::wstring());
  }
  if (*requestType == L"Post") {
    const boost::optional<std::wstring> party = event->get_optional<std::wstring>(L"remoteParty");
    if (!party) return JavascriptQueryResult(1, L"Missing Parameter 'remoteParty'");
    if (party->empty()) return JavascriptQueryResult(1, L"Parameter 'remoteParty' should not be empty.");
    const boost::optional<std::wstring> bypass = event->get_optional<std::wstring>(L"bypassDiversion");
    if (!bypass) {
      BLOG_DEBUG(s_callApiLog) << L"Call is without bypass diversion";
    } else if (*bypass == L"true") {
      BLOG_DEBUG(s_callApiLog) << L"Creating a call with diversion bypass.";
    } else {
      BLOG_DEBUG(s_callApiLog) << L"Bypass diversion is set as" << *bypass;
    }
    // A success would tell the page of a call that never comes: no event
    // follows a call that was not made.
    if (!doCallCreate(Decoded(*party), bypass && *bypass == L"true")) {
      return JavascriptQueryResult(1, L"Internal error");
    }
    return JavascriptQueryResult(std::wstring());
  }
  if (*requestType == L"Get") return CallListTexts::Of(getCalls(), account_ ? account_() : nullptr).Answer(*event);
  if (*requestType == L"Put") return Put(*event);
  return JavascriptQueryResult(1, L"Invalid Query");
}

JavascriptQueryResult CallHandler::Put(const Tree& event) {
  const boost::optional<std::wstring> id = event.get_optional<std::wstring>(L"callId");
  const boost::optional<std::wstring> action = event.get_optional<std::wstring>(L"action");
  if (!id || !action) {
    BLOG_DEBUG(s_callApiLog) << L"callID or action parameter not provided";
    return JavascriptQueryResult(1, L"callID or action parameter not provided");
  }
  BLOG_DEBUG(s_callApiLog) << L"action: " << *action << L" callID: " << *id;
  const ILocalCallChannel::Ptr channel = findCall(*id);
  if (!channel) {
    BLOG_DEBUG(s_callApiLog) << L"Call with specified callid not found";
    return JavascriptQueryResult(1, L"Call with specified callid not found");
  }
  if (*action == L"hold") {
    channel->HoldClick();
  } else if (*action == L"resume") {
    channel->UnholdClick();
  } else if (*action == L"terminate") {
    channel->HangupClick();
  } else if (*action == L"answer") {
    channel->AnswerClickWithText(std::wstring());
  } else if (*action == L"park") {
    channel->ParkClick();
  } else if (*action == L"transfer" || *action == L"transfertoVoicemail") {
    const boost::optional<std::wstring> party = event.get_optional<std::wstring>(L"remoteParty");
    if (!party) return JavascriptQueryResult(1, L"remoteParty param is required when transferring");
    const std::wstring target = Decoded(*party);
    if (*action == L"transfer") {
      const std::wstring bypass = event.get<std::wstring>(L"bypassDiversion", L"");
      BLOG_DEBUG(s_callApiLog) << L"By pass diversion is set as " << bypass;
      BLOG_DEBUG(s_callApiLog) << (bypass == L"true" ? L"Call will be transferred with bypass diversion to "
                                              : L"Call will be transferred to ")
                        << target;
      transferCall(*id, target, false, bypass == L"true");
    } else {
      BLOG_DEBUG(s_callApiLog) << L"Call will be transferred to voicemail of " << target;
      transferCall(*id, target, true, false);
    }
  } else if (*action == L"attendedtransfer") {
    const boost::optional<std::wstring> to = event.get_optional<std::wstring>(L"toCallId");
    if (!to) return JavascriptQueryResult(1, L"toCallId param is required when transferring");
    const std::wstring toId = Decoded(*to);
    BLOG_DEBUG(s_callApiLog) << L"Call will be transferred to " << toId;
    doAttendedTransferCall(*id, toId);
  } else {
    return JavascriptQueryResult(1, L"Action not supported");
  }
  return JavascriptQueryResult(std::wstring());
}

boost::shared_ptr<ListContact> CallHandler::findContact(IUserAccount& account, const std::wstring& dialText) {
  IContactLookup* list = account.GetContactLookup();
  if (!list) return nullptr;
  const std::string address = PresenceAddressOf(dialText);
  if (auto found = FindByPresenceAddress(list->GetRemoteContacts(), address)) return found;
  return FindByPresenceAddress(list->GetLocalContacts(), address);
}

bool CallHandler::doCallCreate(const std::wstring& dialText, bool bypassDiversion) {
  IUserAccount* account = account_ ? account_() : nullptr;
  if (!account || !account->IsSignedIn()) {
    BLOG_ERROR(s_callApiLog) << L"Trying to place a call without being signed in";
    return false;
  }
  try {
    ILocalCallManager* calls = account->GetLocalCallManager();
    if (!calls) throw std::invalid_argument("no call manager");
    resip::NameAddr target;
    // A colleague the contact list knows is called as the list names them.
    if (const boost::shared_ptr<ListContact> contact = findContact(*account, dialText)) {
      target = contact->GetRemoteId().GetNameAddr();
    } else {
      const boost::shared_ptr<IRemoteSettings> remote = account->GetRemoteSettings();
      const std::wstring address = CallAddressFromText(dialText, remote ? remote->GetDomain(L"") : std::wstring());
      if (address.empty()) throw std::invalid_argument("no address to call");
      target = TransferTargetAt(address).GetNameAddr();
    }
    if (bypassDiversion) target = WithCallParameters(target, std::wstring(), true, false);
    if (calls->CreateOutgoing(target, true)) return true;
    BLOG_ERROR(s_callApiLog) << L"Error when trying to place a call: no call can be made now";
  } catch (const std::exception& e) {
    BLOG_ERROR(s_callApiLog) << L"Error when trying to place a call:" << brisol::Utf8ToWide(e.what());
  } catch (...) {
    BLOG_ERROR(s_callApiLog) << L"Unknown error in CallHandler::doCallCreate";
  }
  return false;
}

bool CallHandler::IsServerTransfer(const ILocalCallChannel& channel, IUserAccount& account) {
  RemoteId camped;
  std::int32_t waited = 0;
  if (channel.GetCampOnInfo(camped, waited)) return true;
  const IRemoteCallChannel::Ptr remote = CallDetails::RemoteCallOf(channel, account);
  if (!remote) return false;
  IRemoteCallChannel::Params parameters;
  remote->GetRemoteTargetParams(parameters);
  const auto group = parameters.find(L"x-attendant-group");
  return group != parameters.end() && !group->second.empty();
}

void CallHandler::transferCall(const std::wstring& id, const std::wstring& target, bool toVoicemail,
                               bool bypassDiversion) {
  IUserAccount* account = account_ ? account_() : nullptr;
  if (!account || !account->IsSignedIn()) return;
  const ILocalCallChannel::Ptr channel = findCall(id);
  if (!channel) return;
  try {
    RemoteId party;
    if (const boost::shared_ptr<ListContact> contact = findContact(*account, target)) {
      party = contact->GetRemoteId();
    } else {
      const boost::shared_ptr<IRemoteSettings> remote = account->GetRemoteSettings();
      party = TransferTargetAt(CallAddressFromText(target, remote ? remote->GetDomain(L"") : std::wstring()));
    }
    // A call that came through an attendant group goes back through the
    // server, which puts it through to the target for that group.
    if (!toVoicemail && IsServerTransfer(*channel, *account)) {
      BLOG_DEBUG(s_callApiLog) << L"Call " << id << L" is transferred by the server";
      channel->CampOnTo(party, false);
    } else {
      channel->TransferTo(party, bypassDiversion, toVoicemail, false, true, false);
    }
  } catch (const std::exception& e) {
    BLOG_ERROR(s_callApiLog) << L"Error when trying to transfer a call:" << brisol::Utf8ToWide(e.what());
  }
}

void CallHandler::doAttendedTransferCall(const std::wstring& id, const std::wstring& toId) {
  IUserAccount* account = account_ ? account_() : nullptr;
  if (!account || !account->IsSignedIn()) return;
  const ILocalCallChannel::Ptr first = findCall(id);
  if (!first) {
    BLOG_ERROR(s_callApiLog) << L"Error when performing attended transfer. First call ID not found: " << id;
    return;
  }
  const ILocalCallChannel::Ptr second = findCall(toId);
  if (!second) {
    BLOG_ERROR(s_callApiLog) << L"Error when performing attended transfer. Second call ID not found: " << toId;
    return;
  }
  // The call named by "toCallId" goes to the party of the call named by "callId".
  second->TransferTo(first);
}

}  // namespace mdl
