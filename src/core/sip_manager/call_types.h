#pragma once

#include <string>

namespace mdl {

// How the called party should answer an outgoing call; only an automatic
// answer changes the INVITE (its Alert-Info).
enum AnswerMode { AnswerModeNormal = 0, AnswerModeAuto = 1 };

// The dialog an outgoing call replaces (RFC 3891): its Call-ID, the tag
// that goes into to-tag and the one that goes into from-tag.
struct ReplaceDialogInfo {
  std::string callId;
  std::string toTag;
  std::string fromTag;
  bool earlyOnly = false;
};

}  // namespace mdl
