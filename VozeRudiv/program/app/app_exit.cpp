// The program's end: File > Exit, the signals, the windows closed and everything let go in order.
#include <cstdio>

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>
#include <wx/artprov.h>
#include <wx/toplevel.h>

#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/alerts/alert_handler.h"
#include "calls/call_manager/call_manager.h"
#include "calls/dial_key/dial_key.h"
#include "calls/external_apps/external_application_launcher.h"
#include "calls/info_messages/info_message_manager.h"
#include "calls/remote_personal_calls/remote_personal_call_handler.h"
#include "calls/services/answer_with_enter.h"
#include "calls/services/desktop_notifier.h"
#include "calls/services/dtmf_sender.h"
#include "calls/services/incoming_call_notices.h"
#include "calls/services/mute_state_resetter.h"
#include "calls/services/unstarted_call_notice.h"
#include "dialogs/sign_in/sign_in_flow.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/root/engine.h"
#include "engine/useraccount/user_account.h"
#include "headset/headset_integration.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "program/app/exit_watchdog.h"
#include "program/app/modal_dialogs.h"
#include "program/app/page_contact_actions.h"
#include "program/app/program_exit.h"
#include "program/app/rpc_start.h"
#include "program/app/vozerudiv_app.h"
#include "program/feature_manager/feature_manager.h"
#include "program/remote_control/app_remote.h"
#include "program/remote_control/app_remote_bus_object.h"
#include "program/single_instance/instance_channel.h"
#include "program/tray/task_bar_icon_manager.h"
#include "ui/controls/message_dialog.h"
#include "web/engine/web_engine.h"
#include "web/services_browser/services_browser.h"
#include "window/standard_view/standard_view2.h"

namespace gui {

void VozeRudivApp::OnCommandExit(wxCommandEvent&) {
  if (exit_) exit_->Request(ProgramExit::Asker::user);
}

void VozeRudivApp::CreateProgramExit() {
  modalDialogs_ = std::make_unique<ModalDialogs>();
  ProgramExit::Hooks hooks;
  hooks.calls = [this] {
    mdl::ILocalCallManager* calls = GetLocalCallManager();
    return calls ? calls->GetChannels() : std::vector<mdl::ILocalCallChannel::Ptr>();
  };
  hooks.ask = [this](const std::wstring& text) { AskBeforeExit(text); };
  hooks.dropQuestion = [this] {
    if (exitQuestion_ != nullptr) exitQuestion_->Destroy();
  };
  hooks.stopTray = [this] {
    if (tray_) tray_->Stop();
  };
  hooks.dropPendingSignIn = [this] {
    if (signIn_) signIn_->DropPending();
  };
  hooks.endInnermostModalDialog = [this] { return modalDialogs_ && modalDialogs_->EndInnermost(); };
  hooks.account = [this]() -> mdl::IStoppable* { return account_.get(); };
  hooks.closeWindows = [this] { CloseEveryWindow(); };
  hooks.leaveMainLoop = [this] {
    // Before the main loop runs (the first sign-in dialog) start-up ends
    // by itself once its dialog has gone.
    ExitMainLoop();
    wxWakeUpIdle();
  };
  hooks.part = [this](const std::wstring& part) { ExitPart(part); };
  exit_ = std::make_unique<ProgramExit>(std::move(hooks), mdl::GlibTimerSource());
}

void VozeRudivApp::ExitPart(const std::wstring& part) {
  // From the end's first part on a new start waits for this one to let go
  // (the channel goes last) instead of handing its command line to a
  // program that ends, or starting beside one that still holds the ports.
  if (instance_) instance_->Leaving();
  if (!exitWatchdog_) {
    ExitWatchdog::Hooks hooks;
    // The log may be gone by then (the toolkit's last clean-up is watched
    // too): the error stream always hears it.
    const boost::weak_ptr<brisol::Logging> logging = logging_;
    hooks.report = [logging](const std::wstring& text) {
      std::fprintf(stderr, "%s\n", brisol::WideToUtf8(text).c_str());
      if (const auto log = logging.lock()) {
        BLOG_WARNING(brisol::log_channel::general) << text;
        log->FlushLogFiles();
      }
    };
    hooks.end = [] { _exit(ExitWatchdog::kEndStatus); };
    exitWatchdog_ = std::make_unique<ExitWatchdog>(std::move(hooks));
  }
  if (exitWatchdog_->Armed()) {
    exitWatchdog_->Part(part);
  } else {
    exitWatchdog_->Arm(part);
  }
}

void VozeRudivApp::AskBeforeExit(const std::wstring& text) {
  exitQuestion_ = new MessageDialog(frame_, _("Exit"), wxString(text), wxYES | wxNO, wxART_QUESTION);
  exitQuestion_->SetName("exitQuestion");
  // After the dialog's own handler: the answer may close every window.
  exitQuestion_->okSignal.connect([this] { CallAfter([this] { if (exit_) exit_->Answer(true); }); });
  exitQuestion_->cancelSignal.connect([this] { CallAfter([this] { if (exit_) exit_->Answer(false); }); });
  exitQuestion_->closedSignal.connect([this] { exitQuestion_ = nullptr; });
}

void VozeRudivApp::CloseEveryWindow() {
  SetExitOnFrameDelete(false);
  // First, without asking them: a chat window's close would save its place.
  if (imFrames_) imFrames_->CloseAllImFrames();
  if (smsFrames_) smsFrames_->CloseEverySmsFrame();
  if (infoMessages_) infoMessages_->GetSmsFrameManager().CloseEverySmsFrame();
  if (frame_ != nullptr) {
    // Its own close saves its place; OnFrameClose forgets it.
    frame_->Close(true);
    frame_ = nullptr;
  }
  // The dial pad, the about box, notices: whatever else is open.
  for (wxWindow* window : wxTopLevelWindows) {
    if (!window->IsBeingDeleted()) window->Destroy();
  }
}

void VozeRudivApp::InstallSignalHandlers() {
  // A session that ends (logout, shutdown) asks with SIGTERM, a terminal
  // with SIGINT: the program ends as File > Exit ends it, without asking.
  for (int signalNumber : {SIGTERM, SIGINT}) {
    signalSources_.push_back(g_unix_signal_add(
        signalNumber,
        [](gpointer self) -> gboolean {
          auto* app = static_cast<VozeRudivApp*>(self);
          BLOG_INFO(brisol::log_channel::general) << L"Asked to end by a signal";
          // Through the toolkit's queue, which every dialog's loop also
          // serves: windows destroyed straight from a GLib source wait for
          // an event to go.
          app->CallAfter([app] {
            if (app->exit_) app->exit_->Request(ProgramExit::Asker::signal);
          });
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

int VozeRudivApp::OnExit() {
  ExitCleanUp();
  ExitPart(L"the toolkit's clean-up");
  return wxApp::OnExit();
}

void VozeRudivApp::ExitCleanUp() {
  BLOG_INFO(brisol::log_channel::general) << L"Shutdown";
  ExitPart(L"the web pages");
  for (unsigned source : signalSources_) {
    g_source_remove(source);
  }
  signalSources_.clear();
  // The service pages' frames, then every page left, before the windows'
  // toolkit and the engine go.
  servicesBrowser_.reset();
  gui::WebEngine::ShutDown();
  exit_.reset();
  modalDialogs_.reset();
  // The tray goes first: nothing may reach it while the rest ends.
  if (tray_) tray_->Stop();
  signIn_.reset();
  remoteObject_.reset();
  remote_.reset();
  // What follows the account's calls before the account; the headsets'
  // clients first, while the server still answers them.
  ExitPart(L"the headset connectors");
  if (headsets_) headsets_->Stop();
  headsets_.reset();
  ExitPart(L"the RPC server");
  StopRpcServer();
  ExitPart(L"the call services and the message windows");
  accountEventConnection_.reset();
  dtmfSender_.reset();
  dialKey_.reset();
  answerWithEnter_.reset();
  remotePersonalCalls_.reset();
  muteStateResetter_.reset();
  incomingCallNotices_.reset();
  callerLookup_.reset();
  callerSearch_.reset();
  unstartedCallNotice_.reset();
  externalApplications_.reset();
  tray_.reset();
  notifier_.reset();
  callManager_.reset();
  // The chat windows destroyed at the end are deleted here, before the
  // account their conversations belong to.
  if (engine_) engine_->SetContactActions(nullptr);
  pageContactActions_.reset();
  if (imFrames_) imFrames_->CloseAllImFrames();
  if (smsFrames_) smsFrames_->CloseEverySmsFrame();
  if (infoMessages_) infoMessages_->GetSmsFrameManager().CloseEverySmsFrame();
  DeletePendingObjects();
  imFrames_.reset();
  infoMessages_.reset();
  smsFrames_.reset();
  // After the main window, which reads it, and before the account it follows.
  features_.reset();
  // The server dialogs hold the account's services.
  if (scheduleDialogs_) scheduleDialogs_->CloseAll();
  if (shortcutDialogs_) shortcutDialogs_->CloseDialog();
  // The account before the engine it was made on.
  ExitPart(L"the account");
  account_.reset();
  alertHandler_.reset();
  ExitPart(L"the engine (its SIP stack, web server and media)");
  engine_.reset();
  ExitPart(L"the log");
  if (logging_) {
    BLOG_INFO(brisol::log_channel::general) << L"Ended";
    logging_->Close();
  }
  // Last: until now this is the running instance for a new start.
  instance_.reset();
}

}  // namespace gui
