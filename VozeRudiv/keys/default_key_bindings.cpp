#include "keys/default_key_bindings.h"

#include "keys/key_codes.h"

namespace gui {

namespace {

using namespace keycode;

struct Row {
  const wchar_t* name;
  int flags;
  int keyCode;
  int commandId;
};

// Command ids are the main frame's menu ids (5006 is the toolkit's exit id;
// 6328 to 6341 are the attendant and razever idiravuri menus of the
// standard view).
constexpr Row kRows[] = {
    {L"file-exit", kKeyAlt, 'X', 5006},
    {L"view-dialfield", kKeyCtrl, 'F', 6312},
    {L"view-calllist", kKeyCtrl, 'D', 6313},
    {L"view-contactlist", kKeyCtrl, 'B', 6314},
    {L"call-answer", kKeyCtrl, 'A', 6317},
    {L"call-hangup", kKeyCtrl, 'H', 6318},
    {L"call-transfer", kKeyCtrl, 'T', 6319},
    {L"call-hold", kKeyCtrl, 'P', 6321},
    {L"uc-call-recording-save-discard", kKeyCtrl, 'I', 6322},
    {L"uc-call-recording-pause-resume", kKeyCtrl, 'U', 6323},
    {L"call-park", kKeyCtrl, 'K', 6326},
    {L"call-requeue", kKeyCtrl, 'L', 6327},
    {L"attendant-blind-transfer", 0, kKeypadMultiply, 6328},
    {L"attendant-consultative-transfer", 0, kKeypadSubtract, 6329},
    {L"attendant-send-sms", 0, kF2, 6330},
    {L"attendant-send-im", 0, kF3, 6331},
    {L"attendant-calls-up", 0, kHome, 6334},
    {L"attendant-calls-down", 0, kEnd, 6335},
    {L"attendant-contacts-up", 0, kPageUp, 6332},
    {L"attendant-contacts-down", 0, kPageDown, 6333},
    {L"help-contents", 0, kF1, 6016},
    {L"pa-blind-transfer", kKeyCtrl, 'M', 6336},
    {L"pa-attended-transfer", kKeyCtrl, 'N', 6337},
    {L"pa-voicemail-transfer", kKeyCtrl, 'J', 6339},
    {L"pa-transfer-popup", kKeyCtrl, 'G', 6338},
    {L"pa-call-bypass-diversion", kKeyCtrl, 'W', 6340},
    {L"pa-transfer-bypass-diversion", kKeyCtrl, 'Q', 6341},
};

constexpr Row kTransferBypassRow = {L"call-transfer-diversion-bypass", kKeyCtrl, 'R', 6320};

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
  if (transferDiversionBypass) {
    bindings.push_back(ToBinding(kTransferBypassRow));
  }
  return bindings;
}

}  // namespace gui
