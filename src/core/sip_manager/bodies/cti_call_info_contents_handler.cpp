#include "sip_manager/bodies/cti_call_info_contents_handler.h"

#include <initializer_list>
#include <utility>

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/bodies/cti_call_info_contents.h"

using namespace std::string_view_literals;

namespace mdl {
namespace {

using boost::property_tree::wptree;

// The scalar members of a record, by the JSON key that fills them.
template <class Record, class T>
using Members = std::initializer_list<std::pair<const wchar_t*, std::optional<T> Record::*>>;

// Sets the member the key names; false when the table has none.
template <class Record, class T>
bool SetMember(const Members<Record, T>& members, const std::wstring& key, const wptree& value, Record& record) {
  for (const auto& [name, member] : members) {
    if (key == name) {
      record.*member = value.get_value<T>();
      return true;
    }
  }
  return false;
}

const Members<CTICallInfo, bool> kCallFlags = {{L"recording", &CTICallInfo::recording},
                                               {L"recordingPaused", &CTICallInfo::recordingPaused},
                                               {L"externalRecording", &CTICallInfo::externalRecording},
                                               {L"externalRecordingPaused", &CTICallInfo::externalRecordingPaused},
                                               {L"inbound", &CTICallInfo::inbound},
                                               {L"conference", &CTICallInfo::conference}};
const Members<CTICallInfo, std::int32_t> kCallNumbers = {
    {L"duration", &CTICallInfo::duration},
    {L"recordingDuration", &CTICallInfo::recordingDuration},
    {L"externalRecordingDuration", &CTICallInfo::externalRecordingDuration}};
const Members<CTICallInfo, std::wstring> kCallTexts = {{L"stateToken", &CTICallInfo::stateToken},
                                                       {L"callId", &CTICallInfo::callId},
                                                       {L"userId", &CTICallInfo::userId},
                                                       {L"status", &CTICallInfo::status},
                                                       {L"event", &CTICallInfo::event}};
const Members<CTICallInfoParty, std::wstring> kPartyTexts = {{L"partyId", &CTICallInfoParty::partyId},
                                                             {L"type", &CTICallInfoParty::type},
                                                             {L"telUri", &CTICallInfoParty::telUri},
                                                             {L"displayName", &CTICallInfoParty::displayName},
                                                             {L"displayNumber", &CTICallInfoParty::displayNumber}};
const Members<CTICallInfoHistoryInfo, std::wstring> kHistoryTexts = {
    {L"subject", &CTICallInfoHistoryInfo::subject},
    {L"acdSupport", &CTICallInfoHistoryInfo::acdSupport},
    {L"previousRetargetReason", &CTICallInfoHistoryInfo::previousRetargetReason}};
const Members<CTICallInfoHistoryInfo, bool> kHistoryFlags = {{L"campOn", &CTICallInfoHistoryInfo::campOn}};

std::vector<std::wstring> Strings(const wptree& array) {
  std::vector<std::wstring> strings;
  for (const auto& element : array) strings.push_back(element.second.get_value<std::wstring>());
  return strings;
}

// Runs `read` for every member of the object; a member it does not know is
// logged with `unknown`, one that fails to convert is logged and skipped.
template <class Read>
void ForEachMember(const wptree& object, const wchar_t* unknown, Read read) {
  for (const auto& [key, value] : object) {
    try {
      if (!read(key, value)) BLOG_DEBUG(brisol::log_channel::sipmanager) << unknown << key;
    } catch (const std::exception&) {
      BLOG_INFO(brisol::log_channel::sipmanager) << L"Error while getting value for " << key;
    }
  }
}

}  // namespace

void CTICallInfoContentsHandler::Parse(const std::wstring& document) {
  BLOG_DEBUG(brisol::log_channel::sipmanager) << L"Received CTICallInfo Msg  : " << brisol::MaskCredentials(document);
  try {
    // Bounded before it is read: the reader and every copy of the tree
    // (each call keeps its own) recurse once per level.
    const wptree root = brisol::ReadJsonTree(document);
    if (root.empty()) return;
    BLOG_TRACE(brisol::log_channel::sipmanager) << L"!!!!Parsing Start!!!!";
    if (const auto version = root.get_optional<std::int32_t>(L"version")) body_.version_ = *version;
    if (const auto fullState = root.get_optional<bool>(L"fullState")) body_.fullState_ = *fullState;
    for (const auto& [key, call] : root.get_child(L"calls")) {
      auto info = std::make_shared<CTICallInfo>();
      ParseCall(call, *info);
      info->SetRawCall(key, call);
      body_.calls_.push_back(std::move(info));
    }
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::sipmanager) << L"!!!Got JSON Parsing Exception: " << brisol::Utf8ToWide(e.what());
  }
}

void CTICallInfoContentsHandler::ParseCall(const wptree& call, CTICallInfo& info) {
  ForEachMember(call, L"Parameter not parsed: ", [&](const std::wstring& key, const wptree& value) {
    if (SetMember(kCallFlags, key, value, info) || SetMember(kCallNumbers, key, value, info) ||
        SetMember(kCallTexts, key, value, info)) {
      return true;
    }
    // A nested record replaces the member only once it is read whole.
    if (key == L"deviceIds"sv) {
      for (auto& id : Strings(value)) info.deviceIds.push_back(std::move(id));
    } else if (key == L"actions"sv) {
      info.actions = ParseActions(value);
    } else if (key == L"remoteParty"sv) {
      info.remoteParty = ParseParty(value);
    } else if (key == L"historyInfo"sv) {
      info.historyInfo = ParseHistoryInfo(value);
    } else if (key == L"participants"sv) {
      info.participants = ParseParticipants(value);
    } else {
      return false;
    }
    return true;
  });
  if (info.status && *info.status != L"INITIATED"sv && *info.status != L"TERMINATED"sv && info.remoteParty.IsEmpty()) {
    info.remoteParty.displayName = L"Anonymous";
    info.remoteParty.partyId = CTICallInfoParty::kAnonymousAddress;
  }
  BLOG_DEBUG(brisol::log_channel::sipmanager) << L"Parsed CTICallInfo: " << info;
}

CTICallInfoParty CTICallInfoContentsHandler::ParseParty(const wptree& object) {
  CTICallInfoParty party;
  ForEachMember(object, L"Parameter not parsed in ParseParty: ", [&](const std::wstring& key, const wptree& value) {
    return SetMember(kPartyTexts, key, value, party);
  });
  return party;
}

CTICallInfoHistoryInfo CTICallInfoContentsHandler::ParseHistoryInfo(const wptree& object) {
  CTICallInfoHistoryInfo history;
  ForEachMember(object, L"Parameter not parsed in ParseHistoryInfo: ",
                [&](const std::wstring& key, const wptree& value) {
                  if (SetMember(kHistoryTexts, key, value, history) || SetMember(kHistoryFlags, key, value, history)) {
                    return true;
                  }
                  if (key == L"initialParty"sv) {
                    history.initialParty = ParseParty(value);
                  } else if (key == L"previousParty"sv) {
                    history.previousParty = ParseParty(value);
                  } else {
                    return false;
                  }
                  return true;
                });
  return history;
}

CTICallInfo::Actions CTICallInfoContentsHandler::ParseActions(const wptree& array) {
  CTICallInfo::Actions actions;
  for (const auto& element : array) {
    const auto action = element.second.get_optional<std::wstring>(L"action");
    if (!action || action->empty()) continue;
    actions[*action] = Strings(element.second.get_child(L"deviceIds"));
  }
  return actions;
}

CTICallInfo::Participants CTICallInfoContentsHandler::ParseParticipants(const wptree& array) {
  CTICallInfo::Participants participants;
  for (const auto& element : array) {
    const auto id = element.second.get_optional<std::wstring>(L"id");
    if (!id || id->empty()) continue;
    auto party = ParseParty(element.second.get_child(L"remoteParty"));
    participants.emplace(*id, CTICallInfo::PartyEntry{*id, std::move(party)});
  }
  return participants;
}

}  // namespace mdl
