#pragma once

#include <string>

namespace mdl {

// How the server says one of the user's calls reached the user: the reason
// it was last retargeted ("NO_ANSWER", "TRANSFERRED", "DISTRIBUTED"...;
// empty when it was not) and the parties it came through. Empty texts where
// the server said nothing.
struct CTICallHistory {
  struct Party {
    std::wstring partyId;
    std::wstring type;
    std::wstring telUri;
    std::wstring displayName;
    std::wstring displayNumber;
    bool anonymous = false;
    // Named by a number or an id: somebody a row can name and write to.
    bool IsNamed() const { return !displayNumber.empty() || !partyId.empty(); }
  };

  std::wstring retargetReason;
  // Who the call came from last, and who it was first meant for.
  Party previous;
  Party initial;
  bool inbound = false;
};

}  // namespace mdl
