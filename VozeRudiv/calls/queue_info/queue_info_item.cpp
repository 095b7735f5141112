/*
 * Draws one queue as a toggle button and sends the agent's log-in or log-out to the server.
 * Reports, changed settings and the one-second timer end in UpdateGUI, which rebuilds label,
 * tooltip and enabled state from queue_, offset_ and the clock, then lets FollowClock decide
 * whether another tick is needed. A click goes another way: OnStatusBtn, perhaps a question,
 * SendLogin, then an HTTP answer that leaves the button as it is. After a success missingUpdate_
 * waits for the next report, and OnUpdated ends that wait.
 */
#include "calls/queue_info/queue_info_item.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/tglbtn.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/queue_info/queue_info_panel.h"
#include "engine/account/iuser_account.h"
#include "engine/date_time_text.h"
#include "engine/http/http_request.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "ui/base/translate.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"

namespace gui {

namespace {

using brisol::log_channel::gui;

// Puts value in place of %1% in the translated text. A translation whose placeholders do not fit
// makes boost throw; the bare translation is then shown, rather than the exception leaving
// UpdateGUI.
std::wstring Filled(const char* text, const std::wstring& value) {
  try {
    return (boost::wformat(Tr(text)) % value).str();
  } catch (const boost::io::format_error&) {
    return Tr(text);
  }
}

mdl::ITimerSource& TimersOf(const QueueInfoServices& services) {
  return services.timers != nullptr ? *services.timers : mdl::GlibTimerSource();
}

boost::posix_time::ptime Now(const QueueInfoServices& services) {
  return services.now ? services.now() : boost::posix_time::microsec_clock::universal_time();
}

}  // namespace

// The log-in or -out under way; dropping it drops its answer.
struct QueueInfoItem::Request {
  boost::shared_ptr<mdl::MemHttpRequest> http;
};

// services is kept by reference, so the caller's struct must outlive the item; the panel passes
// its own member.
QueueInfoItem::QueueInfoItem(wxWindow* parent, const QueueInfoServices& services, const mdl::QueueInfo& queue,
                             boost::posix_time::time_duration offset)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      services_(services),
      queue_(queue),
      offset_(offset) {
  itemSizer_ = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(itemSizer_);
  button_ = new wxToggleButton(this, wxID_ANY, queue_.description, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "check");
  itemSizer_->Add(button_, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 3);
  // The red picture and the vertical line each get a sizer of their own, so that UpdateGUI can
  // show or hide them through itemSizer_ and IsClosedShown can ask it.
  closedSizer_ = new wxBoxSizer(wxHORIZONTAL);
  auto* closed = new wxStaticBitmap(this, wxID_ANY, ScreenPicture(*this, L"status_red.png"), wxDefaultPosition,
                                    wxDefaultSize, 0, "staticBitmap");
  closed->SetToolTip(Tr("Currently closed"));
  closedSizer_->Add(closed, 0, wxALIGN_CENTRE_VERTICAL);
  itemSizer_->Add(closedSizer_, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 3);
  lineSizer_ = new wxBoxSizer(wxHORIZONTAL);
  lineSizer_->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0, wxEXPAND);
  itemSizer_->Add(lineSizer_, 0, wxEXPAND);
  button_->Bind(wxEVT_TOGGLEBUTTON, &QueueInfoItem::OnStatusBtn, this);
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    LogSpot();
    event.Skip();
  });
  // Whether a click can log in comes from the configuration.
  if (mdl::IRemoteSettingsManager* settings =
          services_.account != nullptr ? services_.account->GetRemoteSettingsManager() : nullptr) {
    settingsChanged_ = settings->ConnectSettingsChanged(
        [this](const mdl::IRemoteSettings&, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction*) { UpdateGUI(); });
  }
  UpdateGUI();
}

// The settings connection, both timers and the request hold callbacks with a bare this. They are
// dropped here, while the button and the other members still exist.
QueueInfoItem::~QueueInfoItem() {
  settingsChanged_.reset();
  refresh_.reset();
  missingUpdate_.reset();
  request_.reset();
}

void QueueInfoItem::FollowClock(bool waitShown) {
  // Only a shown wait changes with the clock; without one the item wakes
  // for nothing but a report or a new configuration.
  if (!waitShown) {
    refresh_.reset();
    return;
  }
  // A tick already pending is left alone, so reports that come in between do not push it back.
  if (refresh_) return;
  // A chain of one-shots: the longest wait counts up every second.
  refresh_ = TimersOf(services_).StartOneShot(kRefreshMs, [this] {
    // The move empties refresh_; otherwise FollowClock, reached through UpdateGUI, would take the
    // tick for pending and the chain would end. The local keeps the timer alive until its own
    // callback is done.
    auto running = std::move(refresh_);
    UpdateGUI();
  });
}

bool QueueInfoItem::IsClosedShown() const { return itemSizer_->IsShown(closedSizer_); }

void QueueInfoItem::OnUpdated(const mdl::QueueInfo& queue, boost::posix_time::time_duration offset) {
  BLOG_DEBUG(gui) << queue.id << L" Active=" << queue.active;
  // Any report ends the wait, whether or not it shows the change that was asked for.
  missingUpdate_.reset();
  queue_ = queue;
  offset_ = offset;
  UpdateGUI();
  BLOG_DEBUG(gui) << queue_.id << L": " << (toolTip_.empty() ? std::wstring(L"No Tooltip") : toolTip_);
}

void QueueInfoItem::UpdateGUI() {
  // Queue times are the server's, so the local clock is shifted first: 14:00:00 here with an
  // offset of 10 seconds counts as 14:00:10.
  const boost::posix_time::ptime serverTime = Now(services_) + offset_;
  std::wstring toolTip = queue_.description + L"\n";
  itemSizer_->Show(closedSizer_, queue_.nightMode, true);
  itemSizer_->Show(lineSizer_, queue_.nightMode, true);
  button_->SetValue(queue_.active);
  // Without the server's log-in address a click could do nothing.
  const auto remote = services_.account != nullptr ? services_.account->GetRemoteSettings() : nullptr;
  button_->Enable(remote && !remote->GetAcdLoginUrl().empty());
  toolTip += Tr(queue_.active ? "You are currently logged in" : "You are currently logged out") + L"\n";
  if (queue_.nightMode) toolTip += Tr("Currently closed") + L"\n";
  std::wstring figures = L"[" + std::to_wstring(queue_.length) + L" " + std::to_wstring(queue_.freeAgents) + L"/" +
                         std::to_wstring(queue_.agents);
  toolTip += Filled("Calls waiting: %1%\n", std::to_wstring(queue_.length));
  toolTip += Filled("Logged in agents: %1%\n", std::to_wstring(queue_.agents));
  toolTip += Filled("Free agents: %1%\n", std::to_wstring(queue_.freeAgents));
  boost::posix_time::ptime since;
  // An empty or unreadable time is treated as nobody waiting: no wait in the label or tooltip, and
  // no ticking.
  const bool waitShown = !queue_.next.empty() && mdl::ParseIsoDateTime(queue_.next, since);
  if (waitShown) {
    boost::posix_time::time_duration wait = serverTime - since;
    // A caller who waits since a moment the clocks put ahead has waited 0.
    if (wait.is_negative()) wait = boost::posix_time::seconds(0);
    // hours() does not wrap at a day, so 25 hours read 25:00:00. The format's leading space and
    // the one added below make two blanks in the label: 65 seconds end as "[2 1/3  00:01:05]".
    const std::wstring shown =
        (boost::wformat(L" %02d:%02d:%02d") % wait.hours() % wait.minutes() % wait.seconds()).str();
    figures += L" " + shown;
    toolTip += Filled("Longest wait time: %1%\n", shown);
  }
  figures += L"]";
  const wxString label = queue_.description + L" " + figures;
  // A changed width moves the neighbouring buttons too, so the parent is laid out anew, but not on
  // a pass that leaves the text as it was. The cached best size goes first, or the row would be
  // laid out with the old one.
  if (button_->GetLabel() != label) {
    button_->SetLabel(label);
    button_->InvalidateBestSize();
    if (GetParent()) GetParent()->Layout();
    button_->Refresh();
  }
  if (toolTip != toolTip_ || button_->GetToolTip() == nullptr) {
    toolTip_ = toolTip;
    button_->SetToolTip(toolTip_);
  }
  itemSizer_->Layout();
  LogSpot();
  // Comes last because it arms or stops the tick by what was just drawn.
  FollowClock(waitShown);
}

void QueueInfoItem::LogSpot() {
  if (button_->IsShownOnScreen()) {
    // Where the button is on the screen and what it shows: what a test
    // driving the program from outside clicks and checks. Once per change:
    // this runs after every burst of events (the window shown, moved or
    // laid out anew), with no timer of its own.
    const wxRect area = button_->GetScreenRect();
    // The point is the button's centre: a button at 100,20 that is 80 wide and 30 high is logged
    // as 140,35.
    const std::wstring spot = L"Queue button \"" + queue_.description + L"\" " +
                              (queue_.active ? L"pressed" : L"released") + L" at " +
                              std::to_wstring(area.x + area.width / 2) + L"," + std::to_wstring(area.y + area.height / 2);
    if (spot != loggedSpot_) BLOG_DEBUG(gui) << spot;
    loggedSpot_ = spot;
  }
}

void QueueInfoItem::OnStatusBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Status for queue " << queue_.id;
  // The pressed state follows the reports, not the click.
  button_->SetValue(queue_.active);
  // While this agent is logged in, a count of 1 can only be the agent, so logging out would leave
  // the queue with nobody.
  if (queue_.active && queue_.agents == 1 && services_.attendantLayout && services_.attendantLayout()) {
    BLOG_DEBUG(gui) << L"Displaying warning message for last attendant to confirm if they are sure to logout of queue "
                    << queue_.id;
    // The handler returns with the question still open, and the answer arrives through one of the
    // two signals. The id is copied so that both log lines name the queue that was asked about.
    auto* question = new MessageDialog(
        this, Tr("Warning"),
        Tr("You are the only remaining attendant in this group. Are you sure you want to log out?"), wxYES | wxNO,
        "wxART_WARNING");
    const std::wstring id = queue_.id;
    // The question outlives nothing of the item: it is the item's child.
    question->okSignal.connect([this, id] {
      BLOG_DEBUG(brisol::log_channel::userinteraction)
          << L"Clicked on Button " << L"Attendant has selected 'Yes' option, hence, logging out of queue " << id;
      SendLogin();
    });
    question->cancelSignal.connect([id] {
      BLOG_DEBUG(brisol::log_channel::userinteraction)
          << L"Clicked on Button " << L"Attendant has selected 'No' option, hence, not logging out of queue " << id;
    });
    return;
  }
  SendLogin();
}

void QueueInfoItem::SendLogin() {
  mdl::IUserAccount* account = services_.account;
  const auto remote = account != nullptr ? account->GetRemoteSettings() : nullptr;
  const std::wstring base = remote ? remote->GetAcdLoginUrl() : std::wstring();
  // The button is disabled without an address, but the settings are read afresh here and may have
  // changed since, for instance while the question was open.
  if (account == nullptr || base.empty()) {
    BLOG_WARNING(gui) << L"No queue login address for queue " << queue_.id;
    return;
  }
  const std::wstring action = queue_.active ? L"logout" : L"login";
  // The address may already carry a query: "/acd" becomes "/acd?login=support%2F1", while
  // "/acd?x=1" gets "&login=support%2F1".
  std::wstring url = base + (base.find(L'?') == std::wstring::npos ? L"?" : L"&") + action + L"=" +
                     brisol::UrlEscape(queue_.id, true);
  if (remote->IsFeatureEnabled(L"federatedQueues")) url += L"&domain=" + brisol::UrlEscape(queue_.domain, true);
  auto request = std::make_unique<Request>();
  request->http = boost::make_shared<mdl::MemHttpRequest>(
      *account, url, [this](long code) { OnHttpSuccess(code); },
      [this](int result, long code) { OnHttpFailure(result, code); });
  // Replacing request_ drops an earlier request still under way, so the last click counts. It is
  // stored before Get, so the item owns the request by the time an answer comes.
  request_ = std::move(request);
  request_->http->Get();
}

// Success means that the server took the request; queue_ changes with the report alone. A further
// success replaces the timer and so starts the six seconds again.
void QueueInfoItem::OnHttpSuccess(long code) {
  BLOG_DEBUG(gui) << queue_.id << L". ResponseCode=" << code;
  missingUpdate_ = TimersOf(services_).StartOneShot(kMissingUpdateMs, [this] {
    auto running = std::move(missingUpdate_);
    DoHandleMissingUpdate();
  });
}

// Of the failures, 403 alone is told to the user; the others end in the log. The button needs no
// undoing, since OnStatusBtn had already put it back to the reported state.
void QueueInfoItem::OnHttpFailure(int, long code) {
  BLOG_WARNING(gui) << queue_.id << L". ResponseCode=" << code;
  if (code == 403) {
    new MessageDialog(this, Tr("Login failed"),
                      Filled("The server did not let you log in to the queue %1%.", queue_.description), wxOK,
                      "wxART_WARNING");
  }
}

void QueueInfoItem::DoHandleMissingUpdate() {
  BLOG_INFO(gui) << L"Handle missing update";
  if (services_.account != nullptr) services_.account->NotifyServiceNodeRestart();
}

}  // namespace gui
