// The main frame's answer to a switch of diagnostic logging: the Help
// menu's entries, the notice that tells it, the box of a failure.

#include <wx/menu.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "ui/base/translate.h"
#include "ui/controls/message_dialog.h"
#include "ui/live_aid/live_aid_item.h"
#include "window/frame/abstract_view.h"
#include "window/frame/abstract_view_text.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;

}  // namespace

void AbstractView::OnDiagnosticLoggingEnabled(const SetupDebugLoggingStatus& status, bool enabled) {
  BLOG_DEBUG(eventhandler) << L"Handle diagnostic logging changed to " << (enabled ? L"enabled" : L"disabled");
  if (menuBar_) {
    menuBar_->Check(cmd::kCollectDiagnostics, enabled);
    menuBar_->Enable(cmd::kEmailDiagnosticsCurrent, enabled);
    menuBar_->Enable(cmd::kOpenDiagnosticsFolder, enabled);
    const bool previous = enabled && services_.findLogFile && !services_.findLogFile(true).empty();
    menuBar_->Enable(cmd::kEmailDiagnosticsPrevious, previous);
  }
  std::wstring text;
  switch (status.status) {
    case SetupDebugLoggingStatus::Enabled:
      text = Fill("Diagnostic logging is enabled. Log files are stored in the folder: %1%", status.text);
      break;
    case SetupDebugLoggingStatus::DisabledAndRemoved:
      text = Tr("Diagnostic logging has been disabled and all log files have been removed.");
      break;
    case SetupDebugLoggingStatus::DisabledFilesLeft:
      text = Fill(
          "Diagnostic logging has been disabled, but not all log files could be removed. Please check the folder %1% "
          "and remove them manually.",
          status.text);
      break;
    case SetupDebugLoggingStatus::Failed:
      // Modeless like every question of the program; it goes by itself.
      new MessageDialog(this, Tr("Collect diagnostics"), status.text, wxOK | wxICON_ERROR, "wxART_ERROR");
      return;
    default:
      diagnosticTimer_.reset();
      diagnosticNotice_.reset();
      return;
  }
  // The old notice goes first: a notice takes itself off the shown list.
  diagnosticTimer_.reset();
  diagnosticNotice_.reset();
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->AddMember(text);
  if (status.status == SetupDebugLoggingStatus::DisabledFilesLeft) notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  notice->Show();
  diagnosticNotice_ = std::move(notice);
  diagnosticTimer_ = GetTimerSource().StartOneShot(30000, [this] {
    // The timer is not deleted inside its own callback.
    diagnosticNotice_.reset();
  });
}

}  // namespace gui
