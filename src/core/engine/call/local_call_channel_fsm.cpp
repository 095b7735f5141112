#include "engine/call/local_call_channel_fsm.h"

#include <typeinfo>

#include "engine/call/fsm_states.h"

namespace mdl {

// --- the machine ---

LocalCallChannelFsm::~LocalCallChannelFsm() { terminate(); }

void LocalCallChannelFsm::Start() { initiate(); }

void LocalCallChannelFsm::Handle(const sc::event_base& event) { process_event(event); }

const ILocalCallChannelActivityState* LocalCallChannelFsm::Activity() const {
  try {
    return &state_cast<const ILocalCallChannelActivityState&>();
  } catch (const std::bad_cast&) {
    return nullptr;
  }
}

const ILocalCallChannelState* LocalCallChannelFsm::Flags() const {
  try {
    return &state_cast<const ILocalCallChannelState&>();
  } catch (const std::bad_cast&) {
    return nullptr;
  }
}

#define MDL_FORWARD(Type, Name, Fallback)    \
  Type LocalCallChannelFsm::Name() const {   \
    const auto* state = Activity();          \
    return state ? state->Name() : Fallback; \
  }
MDL_FORWARD(bool, AllowsAnswer, false)
MDL_FORWARD(bool, AllowsHangup, false)
MDL_FORWARD(bool, IsTalkingState, false)
MDL_FORWARD(bool, IsLocalHoldState, false)
MDL_FORWARD(bool, IsTransferState, false)
MDL_FORWARD(bool, AllowsTransfer, false)
MDL_FORWARD(bool, IsPrepareTransferLocalHoldState, false)
MDL_FORWARD(bool, IsRingingState, false)
MDL_FORWARD(bool, IsLiveState, false)
MDL_FORWARD(OR, HoldAnswer, k2)
MDL_FORWARD(OR, UnholdAnswer, k2)
MDL_FORWARD(OR, TransferToAnswer, k2)
MDL_FORWARD(std::wstring, GetStateText, L"Unknown")
MDL_FORWARD(bool, IsInitialState, false)
#undef MDL_FORWARD

bool LocalCallChannelFsm::IsIncomingAlertState() const {
  const auto* state = Flags();
  return state && state->IsIncomingAlertState();
}

bool LocalCallChannelFsm::IsHeldState() const {
  const auto* state = Flags();
  return state && state->IsHeldState();
}

namespace {

template <class... States>
std::optional<StateAnswers> Find(const std::wstring& name) {
  std::optional<StateAnswers> found;
  auto match = [&](const wchar_t* path, const StateAnswers& answers) {
    std::wstring p(path);
    const auto last = p.rfind(L"::");
    if ((last == std::wstring::npos ? p : p.substr(last + 2)) == name) found = answers;
  };
  (match(States::kPath, States::kAnswers), ...);
  return found;
}

}  // namespace

std::optional<StateAnswers> AnswersOfState(const std::wstring& name) {
  return Find<Initial, ReplacedInitial, InCall, Calling, Proceeding, Ringing, WaitForSdpAnswer, Rejecting, Failed,
              DisconnectingIncoming, DisconnectingOutgoing, IncomingHoldingOthers, Connected, Active, B2BUATxIdle,
              B2BUATxWaitMohAnswer, B2BUATxWaitRemoteAnswer, Holding, Unholding, UnholdingHoldingOthers,
              UserInitiatedTransfer, Transferring, PrepareTransferHolding, PrepareTransferLocalHold, BlindTransferring,
              BlindTransferringNotifyWaiting, AttendedTransferring, HoldingOther, AttendedTransferringReplaces,
              AttendedTransferringNotifyWaiting>(name);
}

}  // namespace mdl
