#include "sip_manager/bodies/cti_call_info.h"

#include <algorithm>

#include <boost/property_tree/ptree.hpp>

namespace mdl {

const wchar_t CTICallInfoParty::kAnonymousAddress[] = L"anonymous@anonymous.invalid";

bool CTICallInfoParty::IsEmpty() const {
  return GetPartyId().empty() && GetType().empty() && GetTelUri().empty() && GetDisplayName().empty() &&
         GetDisplayNumber().empty();
}

CTICallInfo::CTICallInfo() : callId(L"-1") {}

bool CTICallInfo::GetRemoteParty(CTICallInfoParty& out) const {
  out = remoteParty;
  return true;
}

bool CTICallInfo::GetHistoryInfo(CTICallInfoHistoryInfo& out) const {
  out = historyInfo;
  return true;
}

std::wstring CTICallInfo::GetSingleDeviceId() const { return deviceIds.size() == 1 ? deviceIds.front() : L""; }

std::vector<std::wstring> CTICallInfo::GetDeviceIdsForAction(const std::wstring& action) const {
  const auto found = actions.find(action);
  return found == actions.end() ? std::vector<std::wstring>() : found->second;
}

std::vector<std::wstring> CTICallInfo::GetAnswerDeviceIds(const std::wstring& ownDeviceId) const {
  if (!IsRinging()) return {};
  auto devices = GetDeviceIdsForAction(L"ANSWER");
  if (!ownDeviceId.empty() && std::find(devices.begin(), devices.end(), ownDeviceId) == devices.end()) {
    devices.insert(devices.begin(), ownDeviceId);
  }
  return devices;
}

bool CTICallInfo::HasRemotePartyIdentity() const {
  return !remoteParty.GetPartyId().empty() || !remoteParty.GetDisplayNumber().empty();
}

boost::property_tree::wptree CTICallInfo::GetRawCall() const {
  return rawCall_ ? *rawCall_ : boost::property_tree::wptree();
}

void CTICallInfo::SetRawCall(const std::wstring&, const boost::property_tree::wptree& call) {
  rawCall_ = std::make_shared<const boost::property_tree::wptree>(call);
}

std::wostream& operator<<(std::wostream& out, const CTICallInfo& call) {
  const auto line = [&out](const wchar_t* label, const auto& member) {
    if (member) out << label << *member << L"," << std::endl;
  };
  out << L"{" << std::endl;
  line(L"RecordingPaused: ", call.recordingPaused);
  line(L"StateToken: ", call.stateToken);
  line(L"CallId: ", call.callId);
  line(L"UserId: ", call.userId);
  line(L"Inbound: ", call.inbound);
  line(L"Status: ", call.status);
  line(L"Duration: ", call.duration);
  line(L"RecordingDuration: ", call.recordingDuration);
  const auto& party = call.remoteParty;
  out << L"Remote Party Details :" << std::endl;
  out << L"User Id: " << party.GetPartyId() << L"," << std::endl;
  out << L"Type: " << party.GetType() << L"," << std::endl;
  out << L"Tel URI: " << party.GetTelUri() << L"," << std::endl;
  out << L"Display Name: " << party.GetDisplayName() << L"," << std::endl;
  out << L"Display Number: " << party.GetDisplayNumber() << L"," << std::endl;
  out << L"}" << std::endl;
  return out;
}

}  // namespace mdl
