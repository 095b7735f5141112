#pragma once

#include <string>
#include <vector>

#include "resip/name_addr.h"

namespace mdl {

class Session;

// One Diversion header of an incoming call: who diverted it to this user
// and the header's reason, privacy and screen parameters (empty when
// absent).
struct DiversionInfo {
  resip::NameAddr party;
  std::wstring reason;
  std::wstring privacy;
  std::wstring screen;
};

// The session's diversion records in the order received; none without a
// session. A header whose parameters do not read is left out.
std::vector<DiversionInfo> DiversionInfoOf(const Session* session);

// The privacy of a record allows naming its party: none or "off".
bool MayNameDivertingParty(const DiversionInfo& record);

}  // namespace mdl
