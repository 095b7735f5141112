/*
 * Shows one day of a scheduled presence as a row with times, small pictures and descriptive texts.
 * The constructor makes the controls with empty labels, then fills them from the event and from
 * the remote settings, which turn the stored activity and role ids into readable text. The row is
 * filled once, so a changed event needs a new row. The filled labels are in turn the source of the
 * times text and the accessible name.
 */
#include "presence/schedule_dialog/schedule_presence_list_item.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "engine/remote_settings/iremote_settings.h"
#include "presence/schedule_dialog/schedule_rules.h"
#include "ui/base/translate.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/lists/list_window.h"
#include "ui/presence_look/presence_status_info.h"

namespace gui {

namespace {

const wxColour kGrey(125, 125, 125);

}  // namespace

// The event must not be null, since UpdateTexts reads it unchecked. The remote settings may be
// null and are used during construction only. CreateControls has to run first because UpdateTexts
// writes into its controls.
SchedulePresenceListItem::SchedulePresenceListItem(ListWindow* list, boost::shared_ptr<mdl::presence::Presence> event,
                                                   const boost::posix_time::ptime& rowStart,
                                                   const boost::posix_time::ptime& rowEnd,
                                                   const boost::posix_time::ptime& start,
                                                   const boost::posix_time::ptime& end,
                                                   const boost::shared_ptr<mdl::IRemoteSettings>& remote)
    : ContactListItemBase(list, list, wxVERTICAL, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                          "SchedulePresenceListItem"),
      event_(std::move(event)),
      rowStart_(rowStart),
      rowEnd_(rowEnd),
      start_(start),
      end_(end) {
  SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247)));
  CreateControls();
  UpdateTexts(remote);
}

void SchedulePresenceListItem::CreateControls() {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* timesColumn = new wxBoxSizer(wxVERTICAL);
  // The minimum width lines up the columns to the right across rows, as long as the times fit into
  // it.
  timesColumn->SetMinSize(wxSize(100, -1));
  for (int i = 0; i < 3; ++i) {
    times_[i] = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    if (i == 0) {
      wxFont font = times_[i]->GetFont();
      font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
      times_[i]->SetFont(font);
    } else {
      times_[i]->SetForegroundColour(kGrey);
    }
    timesColumn->Add(times_[i], 0, i > 0 ? wxTOP : 0, 5);
  }
  row->Add(timesColumn, 0, wxALL, 10);
  auto* pictures = new wxBoxSizer(wxVERTICAL);
  // The placeholder bitmaps reserve the column's space, so the texts beside it do not shift
  // between rows with and without a picture. UpdateTexts replaces only the second one.
  for (auto*& picture : pictures_) {
    picture = new wxStaticBitmap(this, wxID_ANY, ControlLook().GetBitmap(L"empty_18x18.png"));
    pictures->Add(picture, 0, wxBOTTOM, 2);
  }
  row->Add(pictures, 0, wxTOP | wxBOTTOM, 10);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  title_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  wxFont font = title_->GetFont();
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
  title_->SetFont(font);
  texts->Add(title_, 0, wxBOTTOM, 3);
  auto* activityRow = new wxBoxSizer(wxHORIZONTAL);
  activityPicture_ = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
  activityRow->Add(activityPicture_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  activity_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  activityRow->Add(activity_, 0, wxALIGN_CENTER_VERTICAL);
  texts->Add(activityRow, 0, wxBOTTOM, 2);
  role_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  texts->Add(role_, 0, wxBOTTOM, 2);
  note_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  note_->SetForegroundColour(kGrey);
  texts->Add(note_, 0);
  row->Add(texts, 1, wxALL, 10);
  GetSizer()->Add(row, 0, wxEXPAND);
  // wxWidgets does not pass mouse events from a child up to its parent, so without these handlers
  // a click on a text or picture would miss the row. The loop binds the children that exist now
  // and therefore has to follow the creation of all controls. The row destroys its children, so
  // the captured pointer stays valid for them.
  for (wxWindow* child : GetChildren()) {
    child->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OnLeftUp(event); });
  }
}

void SchedulePresenceListItem::UpdateTexts(const boost::shared_ptr<mdl::IRemoteSettings>& remote) {
  title_->SetLabel(event_->name.empty() ? Tr("Unnamed event") : event_->name);
  mdl::IRemoteSettings::Activity activity;
  // With null settings or an activity they do not know, the text and the picture stay empty.
  if (remote && !event_->activity.empty() && remote->FindActivity(event_->activity, activity)) {
    activity_->SetLabel(activity.text);
    activityPicture_->SetBitmap(ControlLook().GetBitmap(GetPresenceStatusIconName(activity)));
  }
  // An id that matches no role leaves the label empty, and the line is hidden further down.
  if (remote && !event_->role.empty()) {
    for (const auto& role : remote->GetRoles()) {
      if (role.id == event_->role) role_->SetLabel(role.text);
    }
  }
  if (event_->note) note_->SetLabel(*event_->note);
  // Empty lines would only make the row taller.
  role_->Show(!role_->GetLabel().empty());
  note_->Show(!note_->GetLabel().empty());
  const schedule::RowTimes shown = schedule::TimeTexts(rowStart_, rowEnd_, start_, end_, Tr("All day"));
  times_[0]->SetLabel(shown.first);
  times_[1]->SetLabel(shown.second);
  times_[2]->SetLabel(shown.third);
  if (event_->source == mdl::presence::Presence::Calendar) {
    pictures_[1]->SetBitmap(ControlLook().GetBitmap(L"ic_calendar_gray_small.png"));
  }
  // A screen reader hears the row as it reads: what, when, and as what.
  std::wstring name = title_->GetLabel().ToStdWstring();
  // The times must already be in their labels, because GetTimesText reads them from there. Empty
  // parts are skipped so that no stray commas are read out.
  for (const wxString& part : {wxString(GetTimesText()), activity_->GetLabel(), role_->GetLabel(), note_->GetLabel()}) {
    if (!part.empty()) name += L", " + part.ToStdWstring();
  }
  SetAccessibleName(*this, name);
  // Labels and visibility have changed since the sizers were built, so the controls need new
  // positions.
  Layout();
}

// Joins the filled lines with single spaces. An event running overnight gives "22:00", the end
// date and "02:00" as one string on its first day; a row with two times gives just those two.
std::wstring SchedulePresenceListItem::GetTimesText() const {
  std::wstring text;
  for (const wxStaticText* time : times_) {
    const std::wstring part = time->GetLabel().ToStdWstring();
    if (part.empty()) continue;
    if (!text.empty()) text += L" ";
    text += part;
  }
  return text;
}

}  // namespace gui
