/*
 * Builds the Log and Voicemail pages and ties their visibility to the activation of the list they
 * hold. Each constructor fills its own bar and passes it to Build, which adds the delete button,
 * the media player and the list. What the list shows and what a delete removes depend on the
 * filter kept by the history manager, so a page sets that filter before it activates its list.
 * Hiding a page deactivates the list, stops playback and drops an open delete question.
 */
#include "history/history_panels.h"

#include <chrono>

#include <boost/make_shared.hpp>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/tglbtn.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channel.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/mwi/imwi_manager.h"
#include "history/comm_history_list_window.h"
#include "history/history_support.h"
#include "history/history_texts.h"
#include "history/media_player.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"

namespace gui {

namespace {

brisol::LogChannel s_calllog(L"calllog");

// wxTRANSLATE only marks these texts for the catalogue and leaves them untranslated. The
// translation happens where the tooltip is set, when the locale is in place.
const wxString kDeleteAll = wxTRANSLATE("Delete all items");
const wxString kDeleteMissed = wxTRANSLATE("Delete missed calls");
const wxString kDeleteInbox = wxTRANSLATE("Delete inbox items");

}  // namespace

HistoryPanelBase::HistoryPanelBase(wxWindow* parent, HistoryServices services)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      services_(std::move(services)) {
  SetSizer(new wxBoxSizer(wxVERTICAL));
  SetBackgroundColour(ControlLook().GetStyleColour(L"history-panel-background", *wxWHITE));
}

// The closed signal is cut first, so destroying the question cannot call back into this panel. The
// player is stopped here because the child windows, the list among them, are destroyed only later
// by the wx base class.
HistoryPanelBase::~HistoryPanelBase() {
  questionClosed_.disconnect();
  if (question_) question_->Destroy();
  if (player_) player_->Stop(player_->GetCurrentItem());
  items_.reset();
}

void HistoryPanelBase::Build(wxBoxSizer* bar) {
  delete_ = new wxBitmapButtonEx(this, 7299, ControlLook().GetBitmap(L"remove_small_n.png"), wxDefaultPosition,
                                 wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
  delete_->SetBitmapName(L"remove_small");
  delete_->SetToolTip(wxGetTranslation(kDeleteAll));
  // Stays disabled without a history manager; otherwise the filtered count decides further down.
  delete_->Disable();
  delete_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearLogButton(); });
  bar->Add(delete_, 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(bar, 0, wxEXPAND | wxLEFT, 5);
  main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
            wxEXPAND, 0);
  mdl::ITimerSource& timers = history::TimersOf(services_);
  // The services may supply their own media control; without a factory the clip control is used.
  std::unique_ptr<IMediaControl> control =
      services_.makeMediaControl ? services_.makeMediaControl() : CreateClipMediaControl();
  player_ = boost::make_shared<MediaPlayer>(std::move(control), services_.cache, services_.history,
                                            services_.localCalls, timers);
  list_ = new CommHistoryListWindow(this, services_, player_, wxID_ANY, "CommHistoryListWindow");
  main->Add(list_, 1, wxEXPAND, 0);
  GetSizer()->Add(main, 1, wxEXPAND, 0);
  SetAutoLayout(true);
  if (mdl::ICommHistoryManager* history = services_.history) {
    // The signal tells only of later changes, so the present count has to be read once here.
    delete_->Enable(history->GetFilteredCount() > 0);
    items_ = history->ConnectOnHistoryItemsUpdated(
        [this](const auto&, const auto&, const auto&) { OnHistoryItemsChanged(); });
  }
  Layout();
}

void HistoryPanelBase::OnHistoryItemsChanged() {
  if (services_.history) delete_->Enable(services_.history->GetFilteredCount() > 0);
}

// The question does not block: this method returns at once, and ClearLog runs only from the
// question's OK signal.
void HistoryPanelBase::OnClearLogButton() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Delete all";
  // Only the newest question can delete.
  questionClosed_.disconnect();
  if (question_) question_->Destroy();
  question_ = new MessageDialog(this, _("Delete"),
                                _("These items will be permanently deleted and cannot be recovered. Are you sure?"),
                                wxYES_NO, "wxART_QUESTION");
  question_->okSignal.connect([this] { ClearLog(); });
  // The dialog can close on its own. Clearing the pointer then keeps a later Destroy from reaching
  // a window that is gone.
  questionClosed_ = question_->closedSignal.connect([this] { question_ = nullptr; });
  question_->Show();
}

void HistoryPanelBase::ClearLog() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clear Log";
  if (services_.history) services_.history->ClearAll();
}

void HistoryPanelBase::OnHidden() {
  if (question_) {
    // Disconnected before Destroy, which is why question_ has to be cleared by hand below.
    questionClosed_.disconnect();
    question_->Destroy();
    question_ = nullptr;
  }
  if (player_) player_->Stop(player_->GetCurrentItem());
}

// --- CommHistoryPanel ------------------------------------------------------

CommHistoryPanel::CommHistoryPanel(wxWindow* parent, HistoryServices services)
    : HistoryPanelBase(parent, std::move(services)) {
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  const auto toggle = [this, bar](int id, const wxString& label, int filter) {
    auto* button = new wxToggleButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    // A click flips the native toggle by itself. SetFilter then sets all three, so clicking the
    // toggle already pressed leaves it pressed.
    button->Bind(wxEVT_TOGGLEBUTTON, [this, filter](wxCommandEvent&) {
      BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on filter " << filter;
      if (filter == 1) {
        const auto start = std::chrono::steady_clock::now();
        SetFilter(1, true);
        BLOG_DEBUG(s_calllog) << L"===== All took ==== "
                              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      } else {
        SetFilter(filter, true);
      }
    });
    bar->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 5);
    return button;
  };
  all_ = toggle(6999, _("All"), 1);
  bar->Add(0, 0);
  missed_ = toggle(7099, _("Missed calls"), 2);
  bar->Add(0, 0);
  inbox_ = toggle(7199, _("Inbox"), 3);
  bar->AddStretchSpacer(1);
  Build(bar);
  // A filter without a toggle here, such as the voicemail one, shows as All. ShowFilter changes
  // only the controls, so creating the panel does not alter the manager's filter.
  const int current = services_.history ? services_.history->GetFilter() : 1;
  ShowFilter(current == 2 || current == 3 ? current : 1);
}

// Keeps exactly one toggle pressed for filters 1 to 3. SetValue sends no toggle event, so this
// does not run the click handlers again.
void CommHistoryPanel::ShowFilter(int filter) {
  all_->SetValue(filter == 1);
  missed_->SetValue(filter == 2);
  inbox_->SetValue(filter == 3);
  delete_->SetToolTip(wxGetTranslation(filter == 2 ? kDeleteMissed : filter == 3 ? kDeleteInbox : kDeleteAll));
}

void CommHistoryPanel::SetFilter(int filter, bool refresh) {
  if (filter != 2 && filter != 3) filter = 1;
  ShowFilter(filter);
  mdl::ICommHistoryManager* history = services_.history;
  // The toggles are already up to date at this point, so they are right even without a manager or
  // when it has this filter already.
  if (!history || history->GetFilter() == filter) return;
  history->SetFilter(static_cast<mdl::ICommHistoryManager::FilterState>(filter), refresh);
}

bool CommHistoryPanel::Show(bool show) {
  // Show can be called before Build has made the list; then there is nothing to activate.
  if (!list_) return wxPanel::Show(show);
  if (show) {
    std::int32_t newMissed = 0, oldMissed = 0;
    if (services_.messageWaiting) services_.messageWaiting->GetMissedCallsMessages(newMissed, oldMissed);
    // New missed calls win over the toggle last pressed. With none waiting, the pressed toggle is
    // applied again, because the manager's filter may have been changed elsewhere since, for
    // example by VoicemailPanel.
    if (newMissed != 0) {
      SetFilter(2, false);
    } else {
      SetFilter(missed_->GetValue() ? 2 : inbox_->GetValue() ? 3 : 1, false);
    }
    // Comes after SetFilter, so that the list starts under the filter just chosen.
    list_->OnActivated();
    return wxPanel::Show(true);
  }
  // Only what was shown is marked seen: a panel hidden at its creation
  // (a tab added in the background) marks nothing.
  const bool seen = markSeen_ && list_->IsActive();
  // Back to the default even when this hide marks nothing. The value of seen was taken above,
  // before OnDeactivated makes the list inactive.
  markSeen_ = true;
  list_->OnDeactivated(seen);
  OnHidden();
  return wxPanel::Show(false);
}

void HistoryPanelBase::SetFocus() {
  wxPanel::SetFocus();
  if (list_) list_->OnTextKeyDown();
}

void CommHistoryPanel::FocusList() {
  if (list_) list_->OnTextKeyDown();
}

// --- VoicemailPanel --------------------------------------------------------

VoicemailPanel::VoicemailPanel(wxWindow* parent, HistoryServices services)
    : HistoryPanelBase(parent, std::move(services)) {
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  // With no toggles to show, the spacer alone pushes the delete button to the right edge.
  bar->AddStretchSpacer(1);
  Build(bar);
}

void VoicemailPanel::SetFilterVoicemail() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set Filter Voicemail";
  mdl::ICommHistoryManager* history = services_.history;
  if (history && history->GetFilter() != mdl::ICommHistoryManager::FilterVoicemail) {
    history->SetFilter(mdl::ICommHistoryManager::FilterVoicemail, false);
  }
}

bool VoicemailPanel::Show(bool show) {
  if (!list_) return wxPanel::Show(show);
  if (show) {
    // Set at each showing, as CommHistoryPanel may have given the manager another filter in the
    // meantime.
    SetFilterVoicemail();
    list_->OnActivated();
    return wxPanel::Show(true);
  }
  list_->OnDeactivated(false);
  OnHidden();
  return wxPanel::Show(false);
}

void VoicemailPanel::OnSearch(const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Search: " << text;
  // The text goes to the list as separate words.
  if (list_) list_->Search(history::SplitWords(text));
}

}  // namespace gui
