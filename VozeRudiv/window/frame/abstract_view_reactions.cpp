// The main frame's reactions to the account, the configuration, the
// feature set, the queues and the calls, local and remote.

#include <wx/menu.h>

#include "brisolutils/log.h"
#include "engine/account/iuser_account.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/moxtra/imoxtra.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "settings/settings_operations.h"
#include "window/frame/abstract_view.h"
#include "window/frame/application_data_refresher.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;

void EnableIfPresent(wxMenuBar* bar, wxMenu* extra, int id, bool enable) {
  wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
  if (!item && extra) item = extra->FindChildItem(id);
  if (item) item->Enable(enable);
}

}  // namespace

void AbstractView::OnUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  const int kind = event ? event->kind : mdl::UserAccountEvent::NetworkStateUnknown;
  BLOG_DEBUG(eventhandler) << L"AbstractView::OnUserAccountEvent: " << kind;
  BLOG_DEBUG(eventhandler) << L"Handle UserAccount event: " << kind;
  const bool signedIn = kind == mdl::UserAccountEvent::SignedIn;
  refresher_->ProcessEvent(signedIn ? ApplicationDataRefresherFsm::Event::SignedIn
                                    : ApplicationDataRefresherFsm::Event::SignedOut);
  if (menuBar_) {
    // The entries that follow more than the sign-in take their rules' state
    // (the toolkit asks the rules again when a menu opens or a key is used).
    for (int id : {cmd::kRole, cmd::kHelp, cmd::kAnswer, cmd::kHangup, cmd::kStartTransfer,
                   cmd::kStartTransferBypassDiversion, cmd::kHoldResume, cmd::kRecordingSaveDiscard,
                   cmd::kRecordingPauseResume, cmd::kPark, cmd::kRequeue, cmd::kBypassDiversionNextCall,
                   cmd::kIntrudeOngoingCall, cmd::kCallAs})
      EnableIfPresent(menuBar_, nullptr, id, UpdateRuleFor(id));
    if (settings::IsCallControlEnabled(*services_.settings) || GetViewName() == L"RazeverIdiravuri") {
      RemoveCallWithMenu();
    } else {
      AddCallWithMenu();
      callWithItem_->Enable(signedIn && CallWithHasEntries());
    }
    const bool smsPossible = !GetCurrentRemoteSettings()->GetSendSmsUrl().empty();
    if (attendantMenu_) {
      for (int id : {cmd::kAttendantBlindTransfer, cmd::kAttendantAttendedTransfer, cmd::kAttendantStartChat,
                     cmd::kAttendantContactsUp, cmd::kAttendantContactsDown, cmd::kAttendantCallsUp,
                     cmd::kAttendantCallsDown})
        EnableIfPresent(nullptr, attendantMenu_, id, signedIn);
      EnableIfPresent(nullptr, attendantMenu_, cmd::kAttendantSendSms, signedIn && smsPossible);
    }
    if (razeverIdiravuriMenu_) {
      for (int id = cmd::kRiBlindTransfer; id <= cmd::kRiTransferBypassDiversion; ++id)
        EnableIfPresent(nullptr, razeverIdiravuriMenu_, id, false);
    }
    for (int id : {cmd::kSendMessageEmail, cmd::kSendMessageSms, cmd::kMyHome, cmd::kMyProfile, cmd::kInbox,
                   cmd::kAddContact, cmd::kScheduleMeeting, cmd::kFuturePresence, cmd::kCallRouting})
      EnableIfPresent(menuBar_, nullptr, id, UpdateRuleFor(id));
  }
  if (signedIn) {
    if (!HasFeature(mdl::feature::kCtiv5)) InitAnswerPlace();
  } else if (mdl::NextCallOptions* options = NextCallOptions()) {
    options->bypassDiversionRules = false;
    options->intrudeOngoingCall = false;
    options->callAsRole.clear();
  }
  if (signedIn != signedIn_) {
    signedIn_ = signedIn;
    if (signedIn) {
      mdl::SettingsBatch batch(*services_.settings, true);
      batch.SetInt(L"/general/last-login-attempt-successful", 1);
    }
    signedInChanged_(signedIn);
  }
}

void AbstractView::OnRemoteSettingsUpdated(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings&) {
  BLOG_DEBUG(eventhandler) << L"Handle Remote Settings Updated";
  // The collaboration access fetches only while the configuration enables
  // the service.
  if (services_.account) {
    if (const auto collaboration = services_.account->GetMoxtra()) {
      collaboration->SetRudoveEnabled(now.IsRudoveCollaborationEnabled());
    }
  }
  UpdateRoleAndCallMenus();
  UpdateLegalMenuItems();
  UpdateUCAnalyticsMenuItem();
  refresher_->ProcessEvent(ApplicationDataRefresherFsm::Event::RemoteSettingsUpdated);
}

void AbstractView::OnFeatureSetChanged() {
  BLOG_DEBUG(eventhandler) << L"Handle FeatureSet changed";
  if (callMenu_) {
    if (IsCallControlEnabled() || GetViewName() == L"RazeverIdiravuri") {
      RemoveCallWithMenu();
    } else {
      AddCallWithMenu();
      callWithItem_->Enable(IsUserSignedIn() && CallWithHasEntries());
    }
  }
  UpdateViewModeMenu();
}

void AbstractView::OnHighlightSettingChanged() {
  BLOG_DEBUG(eventhandler) << L"Handle highlight settings changed";
  externalSearch_ = services_.settings->GetInt(L"/general/show-ext-search", 1) == 1;
  SetHighlight(externalSearch_ && attendantQueue_);
}

void AbstractView::OnQueuesChanged() {
  BLOG_DEBUG(eventhandler) << L"Handle Queues changed";
  attendantQueue_ = false;
  if (services_.queues) {
    for (const auto& queue : services_.queues->GetQueues()) {
      if (queue.active && queue.queueType == L"attendant") {
        attendantQueue_ = true;
        break;
      }
    }
  }
  SetHighlight(externalSearch_ && attendantQueue_);
}

void AbstractView::SetHighlight(bool highlight) {
  if (highlight == highlight_) return;
  highlight_ = highlight;
  // The contact list reads it when it exists.
  BLOG_DEBUG(brisol::log_channel::gui) << L"Contact list highlight " << (highlight ? 1 : 0);
}

void AbstractView::OnCallCreated() {
  BLOG_DEBUG(eventhandler) << L"Handle Call Created";
  UpdateCallAsMenu();
}

void AbstractView::OnRemoteCallCreated() {
  BLOG_DEBUG(eventhandler) << L"Handle Remote Call Created";
  const auto& store = *services_.settings;
  if (store.GetBool(L"/notifications/remote-calls-visual", false)) {
    BLOG_DEBUG(eventhandler) << L"Remote calls visual is enabled: request user attenation";
    RequestUserAttention(wxUSER_ATTENTION_INFO);
  }
  if (!store.GetBool(L"/notifications/remote-calls-sound", false)) {
    BLOG_DEBUG(eventhandler) << L"Remote calls sound is disabled";
    return;
  }
  BLOG_DEBUG(eventhandler) << L"Remote calls sound is enabled";
  mdl::ILocalCallManager* local = services_.account ? services_.account->GetLocalCallManager() : nullptr;
  const bool ongoing = local && !local->GetChannels().empty();
  std::wstring sound;
  if (!ongoing) {
    BLOG_DEBUG(eventhandler) << L"No call is ongoing";
    sound = L"remote_call.wav";
  } else {
    BLOG_DEBUG(eventhandler) << L"Call is ongoing";
    if (store.GetBool(L"/notifications/remote-calls-sound-while-in-call", false)) {
      BLOG_DEBUG(eventhandler) << L"Remote calls sound while in a call is enabled: play sound";
      sound = L"remote_call_alert_soft.wav";
    }
  }
  if (!sound.empty() && services_.playSound) services_.playSound(sound);
}

void AbstractView::OnRemoteCallTerminated() {
  BLOG_DEBUG(eventhandler) << L"Handle Remote Call Terminated";
  if (!services_.myCalls || !services_.myCalls->GetRemoteCalls().empty()) return;
  if (services_.settings->GetBool(L"/notifications/remote-calls-visual", false)) StopRequestUserAttention();
  if (services_.stopSound) services_.stopSound();
}

}  // namespace gui
