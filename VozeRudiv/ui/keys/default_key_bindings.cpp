/*
 * Builds the default shortcut list from a constant table, turning each row into a KeyBinding and
 * adding one further row on request. The table's order is the order of the result.
 * MergeMissingDefaults compares defaults only with the records it was given, not with each other,
 * so no two rows may share a name or a combination.
 */
#include "ui/keys/default_key_bindings.h"

#include "ui/base/command_ids.h"
#include "ui/keys/key_codes.h"

namespace gui {

namespace {

using namespace keycode;

// Holds plain pointers to string literals, so the table can be constexpr; ToBinding makes the
// owning strings.
struct Row {
  const wchar_t* name;
  int flags;
  // FormatAccelerator limits what a row may hold: a printable key needs a modifier other than
  // Shift alone, and Home, End, PgUp and PgDn need flags 0.
  int keyCode;
  int commandId;
};

// The attendant and razever idiravuri commands reach the menus that the
// standard view adds.
constexpr Row kRows[] = {
    {L"file-exit", kKeyAlt, 'X', cmd::kExit},
    {L"view-dialfield", kKeyCtrl, 'F', cmd::kGoToInputField},
    {L"view-calllist", kKeyCtrl, 'D', cmd::kGoToCalls},
    {L"view-contactlist", kKeyCtrl, 'B', cmd::kGoToContacts},
    {L"call-answer", kKeyCtrl, 'A', cmd::kAnswer},
    {L"call-hangup", kKeyCtrl, 'H', cmd::kHangup},
    {L"call-transfer", kKeyCtrl, 'T', cmd::kStartTransfer},
    {L"call-hold", kKeyCtrl, 'P', cmd::kHoldResume},
    {L"uc-call-recording-save-discard", kKeyCtrl, 'I', cmd::kRecordingSaveDiscard},
    {L"uc-call-recording-pause-resume", kKeyCtrl, 'U', cmd::kRecordingPauseResume},
    {L"call-park", kKeyCtrl, 'K', cmd::kPark},
    {L"call-requeue", kKeyCtrl, 'L', cmd::kRequeue},
    {L"attendant-blind-transfer", 0, kKeypadMultiply, cmd::kAttendantBlindTransfer},
    {L"attendant-consultative-transfer", 0, kKeypadSubtract, cmd::kAttendantAttendedTransfer},
    {L"attendant-send-sms", 0, kF2, cmd::kAttendantSendSms},
    {L"attendant-send-im", 0, kF3, cmd::kAttendantStartChat},
    {L"attendant-calls-up", 0, kHome, cmd::kAttendantCallsUp},
    {L"attendant-calls-down", 0, kEnd, cmd::kAttendantCallsDown},
    {L"attendant-contacts-up", 0, kPageUp, cmd::kAttendantContactsUp},
    {L"attendant-contacts-down", 0, kPageDown, cmd::kAttendantContactsDown},
    {L"help-contents", 0, kF1, cmd::kHelp},
    {L"pa-blind-transfer", kKeyCtrl, 'M', cmd::kRiBlindTransfer},
    {L"pa-attended-transfer", kKeyCtrl, 'N', cmd::kRiAttendedTransfer},
    {L"pa-voicemail-transfer", kKeyCtrl, 'J', cmd::kRiTransferToVoicemail},
    {L"pa-transfer-popup", kKeyCtrl, 'G', cmd::kRiTransferTo},
    {L"pa-call-bypass-diversion", kKeyCtrl, 'W', cmd::kRiCallBypassDiversion},
    {L"pa-transfer-bypass-diversion", kKeyCtrl, 'Q', cmd::kRiTransferBypassDiversion},
};

// Kept out of kRows because it is optional. Ctrl+R must stay unused there, or both rows would
// claim it.
constexpr Row kTransferBypassRow = {L"call-transfer-diversion-bypass", kKeyCtrl, 'R', cmd::kStartTransferBypassDiversion};

// Leaves description empty, as the table has no menu texts, but does fill in commandId.
KeyBinding ToBinding(const Row& row) {
  KeyBinding binding;
  binding.commandName = row.name;
  binding.modifierFlags = row.flags;
  binding.keyCode = row.keyCode;
  binding.commandId = row.commandId;
  return binding;
}

}  // namespace

std::vector<KeyBinding> DefaultKeyBindings(bool transferDiversionBypass) {
  std::vector<KeyBinding> bindings;
  for (const Row& row : kRows) {
    bindings.push_back(ToBinding(row));
  }
  // The optional row goes last, so the order of the others is the same either way. It also makes
  // the list one longer, which matters to MergeMissingDefaults: a list as long as kRows now counts
  // as short and gains this row if its name and Ctrl+R are free.
  if (transferDiversionBypass) {
    bindings.push_back(ToBinding(kTransferBypassRow));
  }
  return bindings;
}

}  // namespace gui
