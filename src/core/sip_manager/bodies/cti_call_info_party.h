#pragma once

#include <optional>
#include <string>

namespace mdl {

// One party of a CTI call as the server describes it.
class CTICallInfoParty {
 public:
  // The address the server gives a live call that has no remote party
  // (RFC 3323's anonymous URI without its scheme).
  static const wchar_t kAnonymousAddress[];

  // Each member, or empty when the server did not give it.
  std::wstring GetPartyId() const { return partyId.value_or(L""); }
  std::wstring GetType() const { return type.value_or(L""); }
  std::wstring GetTelUri() const { return telUri.value_or(L""); }
  std::wstring GetDisplayName() const { return displayName.value_or(L""); }
  std::wstring GetDisplayNumber() const { return displayNumber.value_or(L""); }

  // True when all five are empty; absent and present-but-empty count alike.
  bool IsEmpty() const;
  bool IsAnonymous() const { return GetPartyId() == kAnonymousAddress; }

  // Filled by the CTI call information reader only.
  std::optional<std::wstring> partyId;
  std::optional<std::wstring> type;
  std::optional<std::wstring> telUri;
  std::optional<std::wstring> displayName;
  std::optional<std::wstring> displayNumber;
};

// How a CTI call reached the user.
class CTICallInfoHistoryInfo {
 public:
  CTICallInfoParty GetInitialParty() const { return initialParty; }
  CTICallInfoParty GetPreviousParty() const { return previousParty; }

  std::optional<bool> campOn;
  std::optional<std::wstring> subject;
  std::optional<std::wstring> acdSupport;
  std::optional<std::wstring> previousRetargetReason;
  CTICallInfoParty initialParty;
  CTICallInfoParty previousParty;
};

}  // namespace mdl
