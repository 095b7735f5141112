/*
 * Decides from an INVITE's headers and origin whether a call is a screen-sharing request, came
 * over the account's server connection, or is to be answered automatically and after what delay.
 * The functions keep no state; AutoAnswerDelay takes the origin as a flag and reads the headers
 * through the local helpers.
 */
#include "engine/call/incoming_call_rules.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "resip/dum/user_profile.h"
#include "resip/generic_uri.h"
#include "resip/sip_message.h"
#include "resip/token.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

namespace {

constexpr int kUserAutoAnswerDelayMs = 2000;

std::string Upper(const resip::Data& data) {
  std::string text(data.data(), data.size());
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The privileged header is read first, but either one suffices. A header value that throws while
// being read counts as no request, so the call is still offered normally.
bool AsksForAutoAnswer(const resip::SipMessage& invite) {
  try {
    if (invite.exists(resip::h_PrivAnswerMode) && Upper(invite.header(resip::h_PrivAnswerMode).value()) == "AUTO")
      return true;
    if (invite.exists(resip::h_AnswerMode) && Upper(invite.header(resip::h_AnswerMode).value()) == "AUTO") return true;
  } catch (const std::exception&) {
    BLOG_ERROR(brisol::log_channel::localcallmanager)
        << L"CreateIncoming. Caught Exception while transforming to uppercase.";
  }
  return false;
}

// The delay the first Alert-Info asks for with info=alert-autoanswer; 0 when
// it names none, or not as a number.
int IntercomDelay(const resip::SipMessage& invite) {
  const auto& alerts = invite.header(resip::h_AlertInfos);
  if (alerts.empty()) return 0;
  static const resip::ExtensionParameter p_info("info");
  static const resip::ExtensionParameter p_delay("delay");
  const resip::GenericUri& first = alerts.front();
  if (!first.exists(p_info) || first.param(p_info) != kAlertAutoAnswer || !first.exists(p_delay)) return 0;
  const resip::Data& text = first.param(p_delay);
  const std::string digits(text.data(), text.size());
  // Seven digits at most keep std::stoi within int (9999999); "-5", "2.5" or an empty text give 0.
  if (digits.empty() || digits.size() > 7 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return 0;
  return std::stoi(digits);
}

}  // namespace

bool RequiresScreenSharing(const resip::SipMessage& invite) {
  const auto& tokens = invite.header(resip::h_Requires);
  return std::any_of(tokens.begin(), tokens.end(),
                     [](const resip::Token& t) { return t.value() == kOptionTagScreenSharing; });
}

// Returns -1 for no automatic answer. The intercom case is settled first, without looking at the
// answer-mode headers: from the server with delay=3000 it gives 3000 even when `byUser` is set,
// from elsewhere 2000 or -1. For other calls, a server request gives 0, ahead of the user's 2000.
int AutoAnswerDelay(const resip::SipMessage& invite, bool intercom, bool fromServer, bool byUser) {
  const int userDelay = byUser ? kUserAutoAnswerDelayMs : -1;
  if (intercom) return fromServer ? IntercomDelay(invite) : userDelay;
  if (!AsksForAutoAnswer(invite)) return userDelay;
  if (fromServer) return 0;
  // Anyone who reaches the SIP port could otherwise open the microphone
  // without the user's say.
  BLOG_INFO(brisol::log_channel::localcallmanager)
      << L"CreateIncoming: automatic answer asked for by a caller not from the account's server; "
         L"not honoured";
  return userDelay;
}

bool CameOverServerFlow(const resip::UserProfile* profile, const resip::SipMessage& request) {
  // An unset source is ruled out before comparing, since it could equal a profile's flow that is
  // itself still unset.
  return profile && request.getSource().getType() != resip::UNKNOWN_TRANSPORT &&
         profile->getClientOutboundFlowTuple() == request.getSource();
}

}  // namespace mdl
