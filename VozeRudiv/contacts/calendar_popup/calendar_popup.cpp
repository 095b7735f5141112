/*
 * Shows a contact's appointments in a small frame that first displays a throbber and then either a
 * grid of rows or a failure text. Each public constructor builds the frame through the private one
 * and then starts one query. Both kinds of answer are converted to CalendarItemModel with UTC
 * times and meet in HandleCalendarRequestSuccess or HandleCalendarRequestFailed. Callbacks reach
 * the pop-up through self_, which the destructor clears. The ways of closing all end in Destroy,
 * which may run more than once for the same pop-up.
 */
#include "contacts/calendar_popup/calendar_popup.h"

#include <exception>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/date_time_text.h"
#include "engine/presence/ipresence_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/translate.h"
#include "ui/controls/control_look.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/throbber_control.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

wxBEGIN_EVENT_TABLE(CalendarPopup, wxFrame)
  EVT_ACTIVATE(CalendarPopup::OnActivate)
  EVT_MOUSE_CAPTURE_LOST(CalendarPopup::OnMouseCaptureLost)
  EVT_MOUSE_EVENTS(CalendarPopup::OnMouseEvent)
  // Ahead of its children: a pop-up of labels has no child with the focus
  // to take the key.
  EVT_CHAR_HOOK(CalendarPopup::OnChar)
wxEND_EVENT_TABLE()

namespace {

// Replaces every "%1%" in an already translated text, so a translation may put the value where its
// grammar wants it: "Calendar of %1%:" with "Ann" becomes "Calendar of Ann:".
wxString Fill(const std::wstring& text, const std::wstring& value) {
  wxString filled(text);
  filled.Replace("%1%", value);
  return filled;
}

}  // namespace

CalendarPopup::CalendarPopup(wxWindow* parent, const std::wstring& ownerName, std::function<void()> onDestroyed,
                             CalendarPopupServices services)
    : wxFrame(parent, wxID_ANY, Tr("Calendar"), wxDefaultPosition, wxDefaultSize,
              wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW, "frame"),
      services_(std::move(services)),
      ownerName_(ownerName),
      onDestroyed_(std::move(onDestroyed)),
      self_(std::make_shared<CalendarPopup*>(this)) {
  CreateControls();
  // Its parts take no focus, so the pop-up itself does, else no key (Escape)
  // would reach it.
  SetCanFocus(true);
  Place();
  Show();
  // It closes when it loses the activation, so it takes it first: the
  // window manager does not activate a new tool window by itself.
  Raise();
  SetFocus();
}

CalendarPopup::CalendarPopup(wxWindow* parent, const std::wstring& address, const std::wstring& ownerName,
                             std::function<void()> onDestroyed, CalendarPopupServices services)
    : CalendarPopup(parent, ownerName, std::move(onDestroyed), std::move(services)) {
  // The delegated constructor has finished by now, so the frame is on screen with its throbber and
  // an answer finds all controls in place.
  const auto period = GetSchedulePeriod(Now());
  if (services_.presenceManager) {
    std::weak_ptr<CalendarPopup*> self = self_;
    request_ = services_.presenceManager->GetPresences(
        address, period.first, period.second,
        [self](long status, boost::shared_ptr<mdl::presence::PresenceDocument> document) {
          // Both tests are needed: the lock fails once the pop-up's members are gone, and the
          // inner pointer is null while the destructor is still running.
          if (auto popup = self.lock(); popup && *popup) (*popup)->OnGetPresencesDone(status, document);
        },
        mdl::presence::IPresenceManager::Calendar);
  } else {
    // Without a presence manager the pop-up still opens and shows a failure text at once; both
    // codes are 0, as no request was made.
    HandleCalendarRequestFailed(0, 0);
  }
}

CalendarPopup::CalendarPopup(wxWindow* parent, const exchange::CalendarQuery& query, const std::wstring& ownerName,
                             std::function<void()> onDestroyed, CalendarPopupServices services)
    : CalendarPopup(parent, ownerName, std::move(onDestroyed), std::move(services)) {
  if (!services_.exchange) {
    HandleCalendarRequestFailed(0, 0);
    return;
  }
  // Exchange takes and gives the machine's local times.
  const auto period = GetCalendarPeriod(Now());
  // Works on a copy because the caller's query is const. Whatever window and slot length the
  // caller set are overwritten here; the other fields pass through unchanged.
  exchange::CalendarQuery asked = query;
  asked.slotSeconds = kExchangeSlotSeconds;
  asked.start = mdl::UtcToLocal(period.first);
  asked.end = mdl::UtcToLocal(period.second);
  std::weak_ptr<CalendarPopup*> self = self_;
  exchangeRequest_ = services_.exchange->CreateCalendarRequest(
      asked,
      [self](long status) {
        if (auto popup = self.lock(); popup && *popup) (*popup)->OnCalendarSuccess(status);
      },
      [self](int transferCode, long responseCode) {
        if (auto popup = self.lock(); popup && *popup) (*popup)->OnCalendarFailure(transferCode, responseCode);
      });
}

// Clearing the shared pointer comes first, so that a callback arriving while the requests are
// being released finds null and does not touch a half-destroyed pop-up.
CalendarPopup::~CalendarPopup() {
  *self_ = nullptr;
  icons_.clear();
  closeTimer_.reset();
  exchangeRequest_.reset();
  request_.reset();
}

boost::posix_time::ptime CalendarPopup::Now() const {
  if (services_.now) return services_.now();
  return boost::posix_time::second_clock::universal_time();
}

// The base class hides a top-level window and deletes it later, from the event loop, so handlers
// may still use the object after this returns. Hiding can also bring a loss of activation, which
// calls Destroy again: onDestroyed_ therefore has to bear repeated calls. The second StopFetching
// finds nothing left to do.
bool CalendarPopup::Destroy() {
  if (onDestroyed_) onDestroyed_();
  StopFetching();
  return wxFrame::Destroy();
}

void CalendarPopup::CreateControls() {
  SetExtraStyle(0);
  SetBackgroundColour(ControlLook().GetStyleColour(L"calendarpopup-background", *wxWHITE));
  SetForegroundColour(ControlLook().GetStyleColour(L"calendarpopup-foreground", *wxBLACK));
  mainSizer_ = new wxBoxSizer(wxVERTICAL);
  statusText_ = new wxStaticText(this, wxID_ANY, Tr("Fetching calendar..."), wxDefaultPosition, wxDefaultSize, 0,
                                 "staticText");
  // Each child needs this call when it is created; one without it would swallow the click that
  // should close the pop-up.
  CloseOnRelease(statusText_);
  statusRow_ = new wxBoxSizer(wxHORIZONTAL);
  throbber_ = new wxThrobberControl(this, true);
  CloseOnRelease(throbber_);
  statusRow_->Add(throbber_, 0, wxEXPAND);
  statusRow_->Add(4, 0);
  statusRow_->Add(statusText_, 0);
  mainSizer_->Add(statusRow_, 0, wxALL, 4);
  throbber_->Start(true);
  SetSizer(mainSizer_);
  Fit();
}

// Just below the parent, flush with its left edge, kept on the parent's
// display.
void CalendarPopup::Place() {
  // Runs once when the pop-up opens and again when the calendar is shown, since the grid makes the
  // window larger and may push it over the display's edge.
  wxWindow* parent = GetParent();
  if (!parent) return;
  wxPoint origin = parent->ClientToScreen(wxPoint(0, 0));
  origin.y += parent->GetSize().y;
  SetPosition(origin);
  const int index = wxDisplay::GetFromWindow(parent);
  // When the parent lies on no display, the position just below it stands uncorrected.
  if (index != wxNOT_FOUND) {
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetGeometry();
    wxRect mine = GetRect();
    // GetRight is the last column inside the rectangle. On a display 1920 wide starting at 0 the
    // limit is 1918; a pop-up at x 1800 and 200 wide ends at 1999, so it moves left by 81 to 1719
    // and ends at 1918. The next line does the same for the height.
    if (mine.GetRight() > area.GetRight() - 1) mine.x -= mine.GetRight() - (area.GetRight() - 1);
    if (mine.GetBottom() > area.GetBottom() - 1) mine.y -= mine.GetBottom() - (area.GetBottom() - 1);
    SetPosition(mine.GetPosition());
  }
  SetFocus();
}

void CalendarPopup::RemoveThrobber() {
  // Makes repeated calls harmless: an answer removes the throbber, and closing the pop-up comes
  // through here again. The layout is not renewed here; the paths that keep the window open call
  // FitToContent afterwards.
  if (!throbber_) return;
  throbber_->Stop(false);
  statusRow_->Detach(throbber_);
  throbber_->Destroy();
  throbber_ = nullptr;
}

// Releases the Exchange query only; request_, the schedule's connection, is held until the
// destructor.
void CalendarPopup::StopFetching() {
  RemoveThrobber();
  exchangeRequest_.reset();
}

void CalendarPopup::OnCalendarSuccess(long) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"CalendarPopup::OnCalendarSuccess";
  std::vector<CalendarItemModel> items;
  // The items are read from the request object itself, so it must still be held when the callback
  // runs. Without one the list is empty, and the calendar shows its title with no rows.
  for (const exchange::CalendarItem& found :
       exchangeRequest_ ? exchangeRequest_->GetCalendarItems() : std::vector<exchange::CalendarItem>()) {
    CalendarItemModel item;
    // The rows show UTC instants in local time.
    item.start = mdl::LocalToUtc(found.start);
    item.end = mdl::LocalToUtc(found.end);
    item.subject = found.subject;
    item.busyStatusText = GetExchangeBusyTypeText(found.busyType);
    // A missing flag, or any value other than 1, counts as not private, and the subject is then
    // shown.
    item.isPrivate = found.isPrivate && *found.isPrivate == 1;
    items.push_back(item);
  }
  HandleCalendarRequestSuccess(items);
}

void CalendarPopup::OnCalendarFailure(int transferCode, long responseCode) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle fail to get Calendar";
  HandleCalendarRequestFailed(transferCode, responseCode);
}

void CalendarPopup::OnGetPresencesDone(long status, boost::shared_ptr<mdl::presence::PresenceDocument> document) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle GetPresences";
  if (status != 200) {
    HandleCalendarRequestFailed(0, status);
    return;
  }
  std::vector<CalendarItemModel> items;
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : nullptr;
  // A null document with status 200 is treated as an empty schedule, not as a failure.
  for (const auto& presence : document ? document->presences : decltype(document->presences)()) {
    if (!presence) continue;
    CalendarItemModel item;
    mdl::IRemoteSettings::Activity activity;
    // Without settings, or with an activity they do not know, the icon name and activity text stay
    // empty; the row then falls back to the blank icon and the busy status.
    if (remote && remote->FindActivity(presence->activity, activity)) {
      item.iconName = MiniIconName(GetPresenceStatusIconName(activity));
      item.activityText = activity.text;
    }
    // Each picture is loaded once per name and shared by the rows. A failed load leaves no entry,
    // so the next presence with that name tries again.
    if (!item.iconName.empty() && !icons_.count(item.iconName)) {
      try {
        icons_[item.iconName] = ControlLook().GetBitmap(item.iconName);
      } catch (const std::exception&) {
        // The row shows the blank icon instead.
      }
    }
    item.busyStatusText = presence->busyType ? GetPresenceBusyTypeText(*presence->busyType) : std::wstring();
    item.start = presence->start;
    item.end = presence->end;
    item.subject = presence->name;
    item.isPrivate = presence->isPrivate.value_or(false);
    items.push_back(item);
  }
  HandleCalendarRequestSuccess(items);
}

void CalendarPopup::HandleCalendarRequestSuccess(const std::vector<CalendarItemModel>& items) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle success to get Calendar";
  // The Exchange query stays until the pop-up closes.
  RemoveThrobber();
  ShowCalendar(items);
}

// Serves both sources: the schedule passes its status as responseCode with transferCode 0,
// Exchange passes both codes. No close timer is started, so the message stays until the user
// dismisses it or the window loses the activation.
void CalendarPopup::HandleCalendarRequestFailed(int transferCode, long responseCode) {
  RemoveThrobber();
  const wxString text = Fill(Tr("Can't fetch calendar. %1%."), GetCalendarFailureReason(transferCode, responseCode));
  BLOG_INFO(brisol::log_channel::gui) << text.ToStdWstring();
  statusText_->SetLabel(text);
  FitToContent();
}

// Expects to run once per pop-up, because it enlarges the title's font and appends a new line and
// grid. The throbber has to be gone before, so that the final fit leaves no room for it.
void CalendarPopup::ShowCalendar(const std::vector<CalendarItemModel>& items) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Calendar";
  {
    // Holds back repainting while the rows are added; the inner block ends the hold before the
    // window is placed.
    wxWindowUpdateLocker freeze(this);
    wxFont font = statusText_->GetFont();
    font.SetPointSize(font.GetPointSize() + 1);
    font.MakeBold();
    statusText_->SetFont(font);
    statusText_->SetLabel(Fill(Tr("Calendar of %1%:"), ownerName_));
    // The toolkit measures a label in its new font only once it has drawn
    // it: the title's own extent, or it would be cut to the old width.
    statusText_->SetMinSize(statusText_->GetTextExtent(statusText_->GetLabel()));
    auto* line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    CloseOnRelease(line);
    mainSizer_->Add(line, 0, wxEXPAND);
    // Six columns, 3 pixels between rows and 7 between columns. The six must match the cells
    // AddCalendarRow adds and the count GetRowTexts divides by.
    grid_ = new wxFlexGridSizer(6, 3, 7);
    grid_->AddGrowableCol(1, 1);
    mainSizer_->Add(grid_, 0, wxALL, 4);
    rowIcons_.clear();
    for (const CalendarItemModel& item : items) {
      const auto icon = icons_.find(item.iconName);
      const bool known = icon != icons_.end();
      // Pushed in step with the grid's rows, so index n here belongs to row n; it records the
      // blank icon's name when that is what the row shows.
      rowIcons_.push_back(known ? item.iconName : L"empty_stat_mini.png");
      AddCalendarRow(item, grid_, known ? icon->second : ControlLook().GetBitmap(L"empty_stat_mini.png"));
    }
    FitToContent();
  }
  Place();
  closeTimer_.reset();
  // The callback holds a bare pointer to the pop-up, which is why the timer is a member that the
  // destructor resets. Destroying the window from inside the callback is possible because its
  // deletion is deferred.
  closeTimer_ = (services_.timers ? *services_.timers : mdl::GlibTimerSource())
                    .StartOneShot(kCloseAfterMs, [this] { Destroy(); });
}

// Adds exactly six cells, in order: start, dash, end, subject, picture, status. The sizer fills
// rows purely by count, so a cell left out would shift all later rows.
void CalendarPopup::AddCalendarRow(const CalendarItemModel& item, wxFlexGridSizer* grid, const wxBitmap& bitmap) {
  const CalendarTimeCells cells = GetCalendarTimeCells(item, Now());
  auto text = [this, grid](const std::wstring& value) {
    auto* cell = new wxStaticText(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    CloseOnRelease(cell);
    grid->Add(cell, 0);
  };
  text(cells.start);
  text(cells.dash);
  text(cells.end);
  // A private appointment keeps its times and status, but its subject is replaced by a fixed text.
  text(item.isPrivate.value_or(false) ? Tr("Private Appointment") : item.subject);
  auto* picture = new wxStaticBitmap(this, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  CloseOnRelease(picture);
  grid->Add(picture, 0);
  // The activity's own text wins over the busy status, which appears only when no activity was
  // found.
  text(L"[" + (item.activityText.empty() ? item.busyStatusText : item.activityText) + L"]");
}

wxString CalendarPopup::GetStatusText() const { return statusText_->GetLabel(); }

std::vector<std::wstring> CalendarPopup::GetRowTexts() const {
  std::vector<std::wstring> rows;
  if (!grid_) return rows;
  std::wstring row;
  int column = 0;
  for (wxSizerItem* item : grid_->GetChildren()) {
    // The picture cell is no static text and adds nothing, but its separator stays. Cells 10:00,
    // -, 10:30, Sync, picture and [Busy] give "10:00|-|10:30|Sync||[Busy]".
    if (auto* t = dynamic_cast<wxStaticText*>(item->GetWindow())) row += t->GetLabel().ToStdWstring();
    if (++column % 6 == 0) {
      rows.push_back(row);
      row.clear();
    } else {
      row += L"|";
    }
  }
  return rows;
}

void CalendarPopup::FitToContent() {
  Fit();
  // A size that did not change brings no new layout: the parts must still
  // take their new sizes.
  Layout();
}

void CalendarPopup::CloseOnRelease(wxWindow* child) {
  // A release over a child reaches the child alone: mouse events do not
  // travel up to the pop-up.
  child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnMouseEvent(event); });
}

void CalendarPopup::OnActivate(wxActivateEvent& event) {
  // Gaining the activation, as when the pop-up opens, changes nothing; only losing it closes the
  // window.
  if (!event.GetActive()) {
    StopFetching();
    Destroy();
  }
  event.Skip();
}

// Receives the pop-up's own mouse events through the event table and its children's releases
// through CloseOnRelease. It acts on the release, not the press; other events are passed on.
void CalendarPopup::OnMouseEvent(wxMouseEvent& event) {
  if (event.GetEventType() == wxEVT_LEFT_UP) {
    StopFetching();
    Destroy();
    return;
  }
  event.Skip();
}

void CalendarPopup::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  StopFetching();
  Destroy();
}

void CalendarPopup::OnChar(wxKeyEvent& event) {
  // Escape is consumed here, while other keys are skipped so that normal handling goes on. Destroy
  // stops the fetching itself, so no separate call is needed.
  if (event.GetKeyCode() == WXK_ESCAPE) {
    Destroy();
    return;
  }
  event.Skip();
}

}  // namespace gui
