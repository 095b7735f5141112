/*
 * A small pop-up below its parent that fetches someone's calendar and lists the entries. The
 * constructor shows a throbber and sends the request; the answer arrives in OnGetPresencesDone,
 * which turns the presences into row models and passes them to ShowCalendar, or has the failure
 * text shown. A click, Escape, losing the focus or, once the calendar is shown, a timer closes the
 * window. Since the answer may come after that, the callback reaches the pop-up only through the
 * shared self_.
 */
#include "calendarpopup/calendar_popup.h"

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
#include "controls/control_look.h"
#include "controls/look_helpers.h"
#include "controls/throbber_control.h"
#include "engine/presence/ipresence_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "frame/translate.h"

namespace gui {

wxBEGIN_EVENT_TABLE(CalendarPopup, wxFrame)
  EVT_ACTIVATE(CalendarPopup::OnActivate)
  EVT_MOUSE_CAPTURE_LOST(CalendarPopup::OnMouseCaptureLost)
  EVT_MOUSE_EVENTS(CalendarPopup::OnMouseEvent)
  EVT_CHAR(CalendarPopup::OnChar)
wxEND_EVENT_TABLE()

namespace {

// Puts the value wherever the translated text has %1%, so a translation may place it freely.
wxString Fill(const std::wstring& text, const std::wstring& value) {
  wxString filled(text);
  filled.Replace("%1%", value);
  return filled;
}

}  // namespace

CalendarPopup::CalendarPopup(wxWindow* parent, const std::wstring& address, const std::wstring& ownerName,
                             std::function<void()> onDestroyed, CalendarPopupServices services)
    : wxFrame(parent, wxID_ANY, Tr("Calendar"), wxDefaultPosition, wxDefaultSize,
              wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW, "frame"),
      services_(std::move(services)),
      ownerName_(ownerName),
      onDestroyed_(std::move(onDestroyed)),
      self_(std::make_shared<CalendarPopup*>(this)) {
  // The controls come before the request, because both outcomes write to statusText_ and change
  // the sizer.
  CreateControls();
  Place();
  Show();
  const auto period = GetSchedulePeriod(Now());
  if (services_.presenceManager) {
    // The callback holds only a weak pointer. After the pop-up is gone, lock() fails or the inner
    // pointer is null, and the answer is dropped.
    std::weak_ptr<CalendarPopup*> self = self_;
    request_ = services_.presenceManager->GetPresences(
        address, period.first, period.second,
        [self](long status, boost::shared_ptr<mdl::presence::PresenceDocument> document) {
          if (auto popup = self.lock(); popup && *popup) (*popup)->OnGetPresencesDone(status, document);
        },
        mdl::presence::IPresenceManager::Calendar);
  } else {
    // With no presence manager the window still opens and shows the failure text at once.
    HandleCalendarRequestFailed(0, 0);
  }
}

// Empties the shared pointer before anything else, so a late answer finds null even while the
// members are being released.
CalendarPopup::~CalendarPopup() {
  *self_ = nullptr;
  icons_.clear();
  closeTimer_.reset();
  request_.reset();
}

// The clock for both the requested period and the time cells: the one from the services if given,
// otherwise the current time in UTC.
boost::posix_time::ptime CalendarPopup::Now() const {
  if (services_.now) return services_.now();
  return boost::posix_time::second_clock::universal_time();
}

bool CalendarPopup::Destroy() {
  // The owner is told while the pop-up is still complete; only then do the throbber and the window
  // go.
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
  // Clicks on the texts close the pop-up as clicks on it do.
  statusText_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnMouseEvent(event); });
  statusRow_ = new wxBoxSizer(wxHORIZONTAL);
  throbber_ = new wxThrobberControl(this, true);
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
  wxWindow* parent = GetParent();
  if (!parent) return;
  wxPoint origin = parent->ClientToScreen(wxPoint(0, 0));
  // Moves down by the parent's height, from its top-left client corner to just below it.
  origin.y += parent->GetSize().y;
  SetPosition(origin);
  const int index = wxDisplay::GetFromWindow(parent);
  if (index != wxNOT_FOUND) {
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetGeometry();
    wxRect mine = GetRect();
    // Keeps one pixel free at the edge. On a display whose right edge is 1279 the limit is 1278,
    // so a window ending at 1300 moves left by 22.
    if (mine.GetRight() > area.GetRight() - 1) mine.x -= mine.GetRight() - (area.GetRight() - 1);
    if (mine.GetBottom() > area.GetBottom() - 1) mine.y -= mine.GetBottom() - (area.GetBottom() - 1);
    SetPosition(mine.GetPosition());
  }
  SetFocus();
}

void CalendarPopup::StopFetching() {
  // A null throbber_ means that fetching has already been stopped. Several paths call this, some
  // of them one after the other, so a repeated call has to do nothing.
  if (!throbber_) return;
  throbber_->Stop(false);
  // Taken out of the row before it is destroyed, so the sizer keeps no entry for it.
  statusRow_->Detach(throbber_);
  throbber_->Destroy();
  throbber_ = nullptr;
}

void CalendarPopup::OnGetPresencesDone(long status, boost::shared_ptr<mdl::presence::PresenceDocument> document) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle GetPresences";
  // Anything but 200 is a failure; the transfer code is then 0 and the status supplies the reason.
  if (status != 200) {
    HandleCalendarRequestFailed(0, status);
    return;
  }
  std::vector<CalendarItemModel> items;
  // Optional: without remote settings no activity is found, and the rows fall back to the busy
  // text and the blank icon.
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : nullptr;
  // A missing document counts as an empty one and gives a calendar without rows, not a failure.
  for (const auto& presence : document ? document->presences : decltype(document->presences)()) {
    if (!presence) continue;
    CalendarItemModel item;
    mdl::IRemoteSettings::Activity activity;
    if (remote && remote->FindActivity(presence->activity, activity)) {
      item.iconName = MiniIconName(GetPresenceStatusIconName(activity.available));
      item.activityText = activity.text;
    }
    // Each picture is loaded once per name and shared by the rows. A failed load leaves no entry,
    // so a later row with the same name tries again.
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
    // A missing flag counts as not private, so the subject is shown.
    item.isPrivate = presence->isPrivate.value_or(false);
    items.push_back(item);
  }
  HandleCalendarRequestSuccess(items);
}

void CalendarPopup::HandleCalendarRequestSuccess(const std::vector<CalendarItemModel>& items) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle success to get Calendar";
  StopFetching();
  ShowCalendar(items);
}

void CalendarPopup::HandleCalendarRequestFailed(int transferCode, long responseCode) {
  StopFetching();
  const wxString text = Fill(Tr("Can't fetch calendar. %1%."), GetCalendarFailureReason(transferCode, responseCode));
  BLOG_INFO(brisol::log_channel::gui) << text.ToStdWstring();
  // No close timer is started on this path, so the reason stays until the user closes the pop-up
  // or it loses the focus.
  statusText_->SetLabel(text);
  mainSizer_->Layout();
  Fit();
}

void CalendarPopup::ShowCalendar(const std::vector<CalendarItemModel>& items) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Calendar";
  {
    // Holds back repainting while the rows are added. The block ends before Place(), so the window
    // is drawn once and then moved.
    wxWindowUpdateLocker freeze(this);
    wxFont font = statusText_->GetFont();
    font.SetPointSize(font.GetPointSize() + 1);
    font.MakeBold();
    statusText_->SetFont(font);
    statusText_->SetLabel(Fill(Tr("Calendar of %1%:"), ownerName_));
    mainSizer_->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                     "staticLine"),
                    0, wxEXPAND);
    // Six columns with gaps of 3 down and 7 across. AddCalendarRow must add exactly six cells, or
    // all later rows shift.
    grid_ = new wxFlexGridSizer(6, 3, 7);
    grid_->AddGrowableCol(1, 1);
    mainSizer_->Add(grid_, 0, wxALL, 4);
    for (const CalendarItemModel& item : items) {
      const auto icon = icons_.find(item.iconName);
      AddCalendarRow(item, grid_,
                     icon != icons_.end() ? icon->second : ControlLook().GetBitmap(L"empty_stat_mini.png"));
    }
    Fit();
  }
  // The window has grown since it was first placed, so it is fitted to the display again.
  Place();
  closeTimer_.reset();
  closeTimer_ = (services_.timers ? *services_.timers : mdl::GlibTimerSource())
                    .StartOneShot(kCloseAfterMs, [this] { Destroy(); });
}

void CalendarPopup::AddCalendarRow(const CalendarItemModel& item, wxFlexGridSizer* grid, const wxBitmap& bitmap) {
  const CalendarTimeCells cells = GetCalendarTimeCells(item, Now());
  // A click on a text goes to that child window and not to the frame, so each cell passes it on
  // itself.
  auto text = [this, grid](const std::wstring& value) {
    auto* cell = new wxStaticText(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    cell->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnMouseEvent(event); });
    grid->Add(cell, 0);
  };
  text(cells.start);
  text(cells.dash);
  text(cells.end);
  // A private entry shows only this label; its subject never reaches the screen.
  text(item.isPrivate.value_or(false) ? Tr("Private Appointment") : item.subject);
  grid->Add(new wxStaticBitmap(this, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"), 0);
  // The activity's text is preferred, with the busy text as the substitute. Without either, empty
  // brackets remain.
  text(L"[" + (item.activityText.empty() ? item.busyStatusText : item.activityText) + L"]");
}

wxString CalendarPopup::GetStatusText() const { return statusText_->GetLabel(); }

// Rebuilds the rows from the grid's cells, six to a row, with bars between them. The icon adds no
// text but keeps its bar, as in 9|-|10|Lunch||[Busy]. Before a calendar is shown there is no grid
// and the result is empty.
std::vector<std::wstring> CalendarPopup::GetRowTexts() const {
  std::vector<std::wstring> rows;
  if (!grid_) return rows;
  std::wstring row;
  int column = 0;
  for (wxSizerItem* item : grid_->GetChildren()) {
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

void CalendarPopup::OnActivate(wxActivateEvent& event) {
  // Only losing the activation closes the pop-up; gaining it, as when it is first shown, is just
  // passed on.
  if (!event.GetActive()) {
    StopFetching();
    Destroy();
  }
  event.Skip();
}

void CalendarPopup::OnMouseEvent(wxMouseEvent& event) {
  // Closes when the left button is released; all other mouse events go on to the default handling.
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
  if (event.GetKeyCode() == WXK_ESCAPE) Destroy();
  event.Skip();
}

}  // namespace gui
