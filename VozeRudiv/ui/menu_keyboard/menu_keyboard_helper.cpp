#include "ui/menu_keyboard/menu_keyboard_helper.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/icontact.h"
#include "engine/iapp_state_manager.h"
#include "engine/settings/iapp_services.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/imain_view.h"

namespace gui {

namespace {

using State = mdl::ILocalCallChannel::State;
using CallPtr = boost::shared_ptr<mdl::ILocalCallChannel>;

const MenuKeyboardHelper::Services* installed = nullptr;

MenuKeyboardHelper::Services CurrentServices() {
  if (installed) return *installed;
  MenuKeyboardHelper::Services services;
  if (mdl::IAppServices* app = GetAppServices()) {
    services.localCallManager = app->GetLocalCallManager();
    services.settings = app->GetSettingsManager();
  }
  return services;
}

const wchar_t* const kKeepInAttendantViewKey =
    L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed";

// The only match of a search whose other set is empty, or the match both
// sets agree on (the same number or address).
boost::shared_ptr<mdl::IContact> OnlyMatch(const ContactSearchResults& search) {
  const auto& local = search.local;
  const auto& directory = search.directory;
  if (local.size() == 1 && directory.empty()) return local.front();
  if (local.empty() && directory.size() == 1) return directory.front();
  if (local.size() == 1 && directory.size() == 1 && local.front() && directory.front() &&
      local.front()->GetNumberOrAddress() == directory.front()->GetNumberOrAddress()) {
    return local.front();
  }
  return {};
}

bool DiffersFrom(const CallPtr& a, const CallPtr& b) { return a->GetCallIdText() != b->GetCallIdText(); }

}  // namespace

void MenuKeyboardHelper::SetServices(const Services* services) { installed = services; }

MenuKeyboardHelper::MenuKeyboardHelper(IMainView* view) : view_(view) {
  if (view_) {
    attendantConnection_ = view_->ConnectOnMenuAttendantOperation(
        [this](const MenuAttendantOperation& operation) { OnMenuAttendantHandling(operation); });
  }
}

MenuKeyboardHelper::~MenuKeyboardHelper() = default;

void MenuKeyboardHelper::OnMenuAttendantHandling(const MenuAttendantOperation& operation) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"MenuKeyboardHelper::OnMenuAttendantHandling called for : "
                                       << static_cast<int>(operation);
  if (operation == MenuAttendantOperation::BlindTransfer) {
    HandleBlindTransfer();
  } else if (operation == MenuAttendantOperation::ConsultativeTransfer) {
    HandleConsultativeTransfer();
  }
}

bool MenuKeyboardHelper::IsTransferCandidate(const CallPtr& call) {
  if (!call) return false;
  const State state = call->GetState();
  // A hidden auxiliary call (a conference's own leg) is no call of the list.
  return (state == State::StateConnected || state == State::StateOnHold) && !call->GetOutgoingFlag();
}

std::vector<CallPtr> MenuKeyboardHelper::GetTransferCandidates() {
  std::vector<CallPtr> candidates;
  const Services services = CurrentServices();
  if (!services.localCallManager) return candidates;
  for (const CallPtr& call : services.localCallManager->GetChannels()) {
    if (IsTransferCandidate(call)) candidates.push_back(call);
  }
  return candidates;
}

boost::shared_ptr<mdl::IContact> MenuKeyboardHelper::GetTransferTargetContact(IMainView* view) {
  if (!view) return {};
  const ContactSearchResults search = view->GetContactSearch();
  if (search.directEntry && search.local.size() <= 1 && search.directory.empty()) return search.directEntry;
  if (auto focused = view->GetFocusedContact()) return focused;
  if (auto selected = view->GetSelectedContact()) return selected;
  return OnlyMatch(search);
}

CallPtr MenuKeyboardHelper::GetCallToTransfer(IMainView* view) {
  if (!view) return {};
  const std::vector<CallPtr> candidates = GetTransferCandidates();
  if (candidates.size() == 1) return candidates.front();
  const CallPtr selected = view->GetSelectedCall();
  return IsTransferCandidate(selected) ? selected : CallPtr();
}

bool MenuKeyboardHelper::CanDoBlindTransfer(IMainView* view, bool& campOn) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Can Do Blind Transfer?";
  const auto contact = GetTransferTargetContact(view);
  // A colleague of the list is a SIP address without a phone number: either
  // names the target.
  if (!contact || contact->GetRemoteId().GetNumberOrAddress().empty()) return false;
  if (!GetCallToTransfer(view)) return false;
  // The channel tells no camp-on call apart yet.
  campOn = false;
  return true;
}

bool MenuKeyboardHelper::CanDoConsultativeTransfer(IMainView* view) {
  const std::vector<CallPtr> candidates = GetTransferCandidates();
  if (candidates.size() == 2) return candidates[0]->IsHeld() || candidates[1]->IsHeld();
  if (!view) return false;
  const CallPtr selected = view->GetSelectedCall();
  const CallPtr focused = view->GetFocusedCall();
  return selected && focused && DiffersFrom(selected, focused) && IsTransferCandidate(selected) &&
         IsTransferCandidate(focused);
}

void MenuKeyboardHelper::HandleBlindTransfer() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Blind Transfer";
  const auto contact = GetTransferTargetContact(view_);
  if (!contact) {
    BLOG_DEBUG(brisol::log_channel::gui)
        << L"Warning: MenuKeyboardHelper::HandleBlindTransfer() : No Contact for remote transfer";
    return;
  }
  const mdl::RemoteId target = contact->GetRemoteId();
  if (target.GetNumberOrAddress().empty()) {
    BLOG_DEBUG(brisol::log_channel::gui)
        << L"Warning: MenuKeyboardHelper::HandleBlindTransfer() : Remote Phone number is empty";
    return;
  }
  const CallPtr call = GetCallToTransfer(view_);
  if (!call) {
    BLOG_DEBUG(brisol::log_channel::gui)
        << L"Warning: MenuKeyboardHelper::HandleBlindTransfer() : callChannel is null ";
    return;
  }
  TransferBlind(*view_, *call, target, false, false);
}

bool MenuKeyboardHelper::TransferBlind(const IMainView& view, mdl::ILocalCallChannel& call,
                                       const mdl::RemoteId& target, bool bypassDiversion, bool toVoicemail) {
  const bool attendantView = view.GetViewName() == L"Attendant";
  const mdl::ISettingsManager* settings = CurrentServices().settings;
  const bool keep = settings && settings->GetBool(kKeepInAttendantViewKey, false);
  // Outside the attendant view the call is held first and waits for the
  // transfer's final report; in it, only when the user keeps such calls.
  const mdl::ICallControl::OperationResult answer =
      attendantView ? call.TransferTo(target, bypassDiversion, toVoicemail, keep, false, false)
                    : call.TransferTo(target, bypassDiversion, toVoicemail, true, true, false);
  return answer != mdl::ICallControl::OperationNotPossible;
}

void MenuKeyboardHelper::HandleConsultativeTransfer() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Consultative Transfer";
  const std::vector<CallPtr> candidates = GetTransferCandidates();
  if (candidates.size() == 2) {
    if (candidates[0]->IsHeld()) {
      candidates[0]->TransferTo(candidates[1]);
    } else if (candidates[1]->IsHeld()) {
      candidates[1]->TransferTo(candidates[0]);
    }
    return;
  }
  if (!view_) return;
  const CallPtr selected = view_->GetSelectedCall();
  const CallPtr focused = view_->GetFocusedCall();
  if (selected && focused && DiffersFrom(selected, focused) && IsTransferCandidate(selected) &&
      IsTransferCandidate(focused)) {
    focused->TransferTo(selected);
  }
}

bool MenuKeyboardHelper::TransferWaitingCall(mdl::IAppStateManager* transfers, const IMainView* view,
                                             const mdl::RemoteId& target, bool toVoicemail) {
  auto* call = transfers ? dynamic_cast<mdl::ILocalCallChannel*>(transfers->GetTransferChannel()) : nullptr;
  if (!call) return false;
  const bool handed = view ? TransferBlind(*view, *call, target, false, toVoicemail)
                           : call->TransferTo(target, false, toVoicemail, true, true, false) !=
                                 mdl::ICallControl::OperationNotPossible;
  if (handed) transfers->SetTransferInProgress();
  return handed;
}

}  // namespace gui
