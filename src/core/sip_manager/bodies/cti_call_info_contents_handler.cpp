#include "sip_manager/bodies/cti_call_info_contents_handler.h"

#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "sip_manager/bodies/cti_call_info_contents.h"

namespace mdl {
namespace {

using boost::property_tree::wptree;

template <class T>
void Set(std::optional<T>& member, const wptree& value) {
  member = value.get_value<T>();
}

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
  BLOG_DEBUG(brisol::log_channel::sipmanager) << L"Received CTICallInfo Msg  : " << document;
  try {
    wptree root;
    std::wistringstream in(document);
    boost::property_tree::read_json(in, root);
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
    if (key == L"recording") Set(info.recording, value);
    else if (key == L"recordingPaused") Set(info.recordingPaused, value);
    else if (key == L"externalRecording") Set(info.externalRecording, value);
    else if (key == L"externalRecordingPaused") Set(info.externalRecordingPaused, value);
    else if (key == L"stateToken") Set(info.stateToken, value);
    else if (key == L"callId") Set(info.callId, value);
    else if (key == L"userId") Set(info.userId, value);
    else if (key == L"inbound") Set(info.inbound, value);
    else if (key == L"status") Set(info.status, value);
    else if (key == L"event") Set(info.event, value);
    else if (key == L"duration") Set(info.duration, value);
    else if (key == L"recordingDuration") Set(info.recordingDuration, value);
    else if (key == L"externalRecordingDuration") Set(info.externalRecordingDuration, value);
    else if (key == L"deviceIds") {
      for (auto& id : Strings(value)) info.deviceIds.push_back(std::move(id));
    } else if (key == L"actions") info.actions = ParseActions(value);
    else if (key == L"remoteParty") info.remoteParty = ParseParty(value);
    else if (key == L"historyInfo") info.historyInfo = ParseHistoryInfo(value);
    else if (key == L"conference") Set(info.conference, value);
    else if (key == L"participants") info.participants = ParseParticipants(value);
    else return false;
    return true;
  });
  if (info.status && *info.status != L"INITIATED" && *info.status != L"TERMINATED" && info.remoteParty.IsEmpty()) {
    info.remoteParty.displayName = L"Anonymous";
    info.remoteParty.partyId = CTICallInfoParty::kAnonymousAddress;
  }
  BLOG_DEBUG(brisol::log_channel::sipmanager) << L"Parsed CTICallInfo: " << info;
}

CTICallInfoParty CTICallInfoContentsHandler::ParseParty(const wptree& object) {
  CTICallInfoParty party;
  ForEachMember(object, L"Parameter not parsed in ParseParty: ", [&](const std::wstring& key, const wptree& value) {
    if (key == L"partyId") Set(party.partyId, value);
    else if (key == L"type") Set(party.type, value);
    else if (key == L"telUri") Set(party.telUri, value);
    else if (key == L"displayName") Set(party.displayName, value);
    else if (key == L"displayNumber") Set(party.displayNumber, value);
    else return false;
    return true;
  });
  return party;
}

CTICallInfoHistoryInfo CTICallInfoContentsHandler::ParseHistoryInfo(const wptree& object) {
  CTICallInfoHistoryInfo history;
  ForEachMember(object, L"Parameter not parsed in ParseHistoryInfo: ",
                [&](const std::wstring& key, const wptree& value) {
                  if (key == L"subject") Set(history.subject, value);
                  else if (key == L"acdSupport") Set(history.acdSupport, value);
                  else if (key == L"campOn") Set(history.campOn, value);
                  else if (key == L"initialParty") history.initialParty = ParseParty(value);
                  else if (key == L"previousParty") history.previousParty = ParseParty(value);
                  else if (key == L"previousRetargetReason") Set(history.previousRetargetReason, value);
                  else return false;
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
