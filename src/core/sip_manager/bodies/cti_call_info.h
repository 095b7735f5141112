#pragma once
// What the telephony server said about one of the user's calls (on any of the
// user's devices), as read from an application/call+json body. A plain value:
// filled once by the reader, then only read; handed around as
// std::shared_ptr<CTICallInfo>.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "sip_manager/bodies/cti_call_info_party.h"

namespace mdl {

class CTICallInfo {
 public:
  struct PartyEntry {
    std::wstring id;
    CTICallInfoParty party;
  };
  using Participants = std::map<std::wstring, PartyEntry>;
  using Actions = std::map<std::wstring, std::vector<std::wstring>>;

  CTICallInfo();

  // Each copies the member into the argument when the server gave it and
  // returns whether it did.
  bool GetCallId(std::wstring& out) const { return Copy(callId, out); }
  bool GetStatus(std::wstring& out) const { return Copy(status, out); }
  bool GetStateToken(std::wstring& out) const { return Copy(stateToken, out); }
  bool GetUserId(std::wstring& out) const { return Copy(userId, out); }
  bool GetEvent(std::wstring& out) const { return Copy(event, out); }
  bool GetInbound(bool& out) const { return Copy(inbound, out); }
  bool GetExternalRecordingPaused(bool& out) const { return Copy(externalRecordingPaused, out); }
  bool GetDuration(std::int32_t& out) const { return Copy(duration, out); }
  bool GetExternalRecordingDuration(std::int32_t& out) const { return Copy(externalRecordingDuration, out); }

  // The flag, false when the server did not give it.
  bool IsRecording() const { return recording.value_or(false); }
  bool IsExternalRecording() const { return externalRecording.value_or(false); }
  bool IsConference() const { return conference.value_or(false); }
  bool IsCampOn() const { return historyInfo.campOn.value_or(false); }

  bool GetRemoteParty(CTICallInfoParty& out) const;
  bool GetHistoryInfo(CTICallInfoHistoryInfo& out) const;
  void GetParticipants(Participants& out) const { out = participants; }

  // The only device id, or empty unless exactly one device takes part.
  std::wstring GetSingleDeviceId() const;
  // True when the server offers the action, even on no device.
  bool HasAction(const std::wstring& action) const { return actions.count(action) > 0; }
  std::vector<std::wstring> GetDeviceIdsForAction(const std::wstring& action) const;
  // For a ringing call: the devices it may be answered on, this client's own
  // device first unless the server already listed it (an empty own id is
  // never added). Empty for a call that is not ringing.
  std::vector<std::wstring> GetAnswerDeviceIds(const std::wstring& ownDeviceId) const;

  bool IsRinging() const { return HasStatus(L"RINGING"); }
  bool IsActiveOrHeld() const { return HasStatus(L"ACTIVE") || HasStatus(L"HELD"); }
  bool HasStatus(const std::wstring& value) const { return status && *status == value; }
  bool HasRemotePartyIdentity() const;

  // The call's JSON object as received, for forwarding unchanged.
  boost::property_tree::wptree GetRawCall() const;
  void SetRawCall(const std::wstring& key, const boost::property_tree::wptree& call);

  // Filled by the CTI call information reader only.
  std::optional<bool> inbound;
  std::optional<bool> conference;
  std::optional<bool> recording;
  std::optional<bool> recordingPaused;
  std::optional<std::int32_t> duration;
  std::optional<std::int32_t> recordingDuration;
  std::optional<bool> externalRecording;
  std::optional<bool> externalRecordingPaused;
  std::optional<std::int32_t> externalRecordingDuration;
  std::optional<std::wstring> stateToken;
  std::optional<std::wstring> callId;
  std::optional<std::wstring> userId;
  std::optional<std::wstring> status;
  std::optional<std::wstring> event;
  std::vector<std::wstring> deviceIds;
  CTICallInfoParty remoteParty;
  CTICallInfoHistoryInfo historyInfo;
  Participants participants;
  Actions actions;

 private:
  template <class T>
  static bool Copy(const std::optional<T>& member, T& out) {
    if (member) out = *member;
    return member.has_value();
  }

  // Never changed once set, so copies share it.
  std::shared_ptr<const boost::property_tree::wptree> rawCall_;
};

// The diagnostic text of a call, as the logs show it.
std::wostream& operator<<(std::wostream& out, const CTICallInfo& call);

}  // namespace mdl
