/*
 * Shows a form for one personal contact, fills it from the server and writes it back. Opening
 * takes two answers, the phone labels and the stored record, which may come in either order:
 * numbers need the labels, so whatever comes before them waits in pendingDocument_ or
 * pendingNumbers_. Ok validates and locks the form, then creates the contact if key_ is empty, or
 * else reads it again to choose between update and create. saving_ holds off a second save, and
 * disabled_ keeps the form locked after a failed opening.
 */
#include "contacts/personal_contact/personal_contact_frame.h"

#include <algorithm>
#include <utility>

#include <boost/make_shared.hpp>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/contactmanager/contact_documents.h"
#include "engine/contactmanager/icontact_manager.h"
#include "engine/labels/iphone_label.h"
#include "engine/labels/iphone_label_manager.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/controls/escape_closes.h"
#include "ui/controls/shortening_choice.h"

namespace gui {

namespace pc = personal_contact;
using brisol::log_channel::eventhandler;
using brisol::log_channel::userinteraction;

namespace {

constexpr int kFieldLength = 64;

// The labels are translated once, at the first call, and keep that language for the rest of the
// run. Their order is that of the field numbers, which FieldName, the rows table in BuildControls
// and the value tables in FillFromDocument and BuildDocument share; a new field goes at the same
// place in all of them.
const wxString& FieldLabel(int field) {
  static const wxString labels[] = {_("First name"), _("Last name"), _("Organization"), _("Department"),
                                    _("Email"),      _("Street"),    _("Postal code"),  _("City"),
                                    _("Country"),    _("Speed dial")};
  return labels[field];
}

const char* FieldName(int field) {
  static const char* names[] = {"firstName", "lastName", "organization", "department", "email",
                                "street",    "postalCode", "city",       "country",    "speedDial"};
  return names[field];
}

// Logs the middle of the window in screen coordinates: one that starts at x 100 and is 50 wide
// gives 125.
void LogSpot(const wxWindow& window, const wxString& what) {
  const wxRect area = window.GetScreenRect();
  BLOG_DEBUG(brisol::log_channel::gui) << L"Personal contact " << what.ToStdWstring() << L" at "
                                       << area.x + area.width / 2 << L"," << area.y + area.height / 2;
}

}  // namespace

PersonalContactFrame::PersonalContactFrame(wxWindow* parent, Services services,
                                           boost::shared_ptr<mdl::Contact> contact, int state, const wxString& title,
                                           const std::wstring& key)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL,
              "PersonalContactFrame"),
      services_(std::move(services)),
      contact_(std::move(contact)),
      key_(key),
      initialState_(state) {
  // The controls come first, because ShowMessage and the callbacks below write to them.
  BuildControls();
  // Escape closes the editor, as it closes the program's other small windows.
  CloseOnEscape(*this);
  // A key passed in wins over the contact's own. If both are empty the contact counts as new:
  // nothing is read, and OnOk creates it.
  if (key_.empty() && contact_) key_ = pc::ContactKeyOf(*contact_);
  if (services_.labels) {
    labelsRequest_ = services_.labels->FetchLabels(
        services_.language.empty() ? L"en" : services_.language,
        [this](long status, const auto& labels) { OnLabels(status, labels); });
  } else {
    ShowMessage(pc::kConfigurationFailed);
  }
  if (!key_.empty() && services_.contacts) {
    readRequest_ = services_.contacts->GetPersonalContact(
        key_, [this](long status, boost::shared_ptr<mdl::contact::ContactDocument> document) {
          // After a click on Ok this answer must not fill the form, as it would overwrite what the
          // user typed. It then serves as the read before saving.
          if (saving_) {
            OnSaveRead(status);
          } else {
            OnRead(status, document);
          }
        });
  }
}

PersonalContactFrame::~PersonalContactFrame() {
  // Listeners are told first, while the frame's members and child windows still exist. The
  // requests are let go next, since their callbacks use this frame.
  closed_(this);
  labelsRequest_.reset();
  readRequest_.reset();
  createRequest_.reset();
  updateRequest_.reset();
}

// The slot runs when a contact has been created, with the document from the server's answer,
// before the window closes.
boost::signals2::connection PersonalContactFrame::ConnectSaved(
    const std::function<void(const boost::shared_ptr<mdl::contact::ContactDocument>&)>& slot) {
  return saved_.connect(slot);
}

// The slot runs from the destructor, so it should drop the pointer it gets and not keep it.
boost::signals2::connection PersonalContactFrame::ConnectClosed(
    const std::function<void(PersonalContactFrame*)>& slot) {
  return closed_.connect(slot);
}

// Stacks the failure bar, the scrolled body and the buttons. The bar and the buttons are children
// of the frame, not of body_, so they stay in view while the body scrolls.
void PersonalContactFrame::BuildControls() {
  SetBackgroundColour(ControlLook().GetStyleColour(L"app-background", wxColour(247, 247, 247)));
  auto* main = new wxBoxSizer(wxVERTICAL);
  SetSizer(main);

  failure_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "failure");
  failure_->SetBackgroundColour(ControlLook().GetStyleColour(L"info-background-fail", wxColour(255, 204, 204)));
  auto* failureLine = new wxBoxSizer(wxHORIZONTAL);
  failure_->SetSizer(failureLine);
  try {
    failureLine->Add(new wxStaticBitmap(failure_, wxID_ANY, ControlLook().GetBitmap(L"sms_fail.png")), 0,
                     wxALIGN_CENTER | wxTOP | wxBOTTOM | wxLEFT, 5);
  } catch (const std::invalid_argument&) {
    // The text says it alone.
  }
  failureText_ = new wxStaticText(failure_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "failureText");
  failureText_->SetForegroundColour(ControlLook().GetStyleColour(L"info-foreground-fail", wxColour(204, 31, 3)));
  failureLine->Add(failureText_, 1, wxALIGN_CENTER | wxALL, 5);
  main->Add(failure_, 0, wxEXPAND);
  // Hidden, the bar takes no room in the sizer. ShowMessage shows it and lets the window grow for
  // it.
  failure_->Hide();
  main->AddSpacer(14);

  body_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL, "body");
  body_->SetScrollRate(0, FromDIP(10));
  auto* inside = new wxBoxSizer(wxVERTICAL);
  body_->SetSizer(inside);
  main->Add(body_, 1, wxEXPAND);

  auto* form = new wxPanel(body_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  // Rows 5 pixels apart: at one and a half times the text the form and a
  // number then fit a screen 720 pixels high.
  auto* grid = new wxGridBagSizer(5, 8);
  form->SetSizer(grid);
  const auto label = [form](const wxString& text) {
    return new wxStaticText(form, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  };
  grid->Add(label(_("Add as:")), wxGBPosition(0, 0), wxDefaultSpan, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  state_ = new wxChoice(form, kStateId, wxDefaultPosition, wxSize(200, -1), 0, nullptr, 0, wxDefaultValidator,
                        "addAs");
  // Entries are added in state order, so the selected index is the state itself; FillFromDocument
  // and BuildDocument rely on that.
  for (int s = 0; s < pc::kStateCount; ++s) state_->Append(pc::StateLabel(s));
  // A state out of range, such as -1, selects the first entry.
  state_->SetSelection(initialState_ >= 0 && initialState_ < pc::kStateCount ? initialState_ : 0);
  // A screen reader hears each field by the label beside it (the toolkit
  // names a choice by the entry it shows, and a field not at all).
  SetAccessibleName(*state_, _("Add as"));
  grid->Add(state_, wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  // The grid row of each field, below the state in row 0. Rows 6 and 11 stay empty, which sets the
  // address apart from the email above and the speed dial below: field 4 is in row 5, field 5 in
  // row 7.
  const int rows[kFieldCount] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 12};
  for (int field = 0; field < kFieldCount; ++field) {
    grid->Add(label(FieldLabel(field)), wxGBPosition(rows[field], 0), wxDefaultSpan,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    const wxValidator& validator =
        field == SpeedDial ? static_cast<const wxValidator&>(wxTextValidator(wxFILTER_DIGITS)) : wxDefaultValidator;
    auto* text = new wxTextCtrl(form, kFirstFieldId + field, wxString(), wxDefaultPosition,
                                wxSize(field == Street ? 200 : -1, -1), 0, validator, FieldName(field));
    text->SetMaxLength(field == SpeedDial ? 2 : kFieldLength);
    // A line of its text and the frame around it: the toolkit measured the
    // fields before they were on the screen, 19 pixels high at twice the
    // text, their text cut.
    text->SetMinSize(wxSize(-1, text->GetCharHeight() + FromDIP(10)));
    SetAccessibleName(*text, FieldLabel(field));
    fields_[field] = text;
    grid->Add(text, wxGBPosition(rows[field], 1), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  }
  grid->AddGrowableCol(1);
  // The spacers and the form share the width as 1 to 3 to 1, which keeps the form in the middle of
  // a wide window.
  auto* formRow = new wxBoxSizer(wxHORIZONTAL);
  formRow->AddStretchSpacer();
  formRow->Add(form, 3, wxLEFT | wxRIGHT, 30);
  formRow->AddStretchSpacer();
  inside->Add(formRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
  inside->AddSpacer(7);
  inside->Add(new wxStaticLine(body_), 0, wxEXPAND);
  inside->AddSpacer(14);

  addNumber_ = new wxButton(body_, kAddNumberId, _("Add a number"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "addNumber");
  inside->Add(addNumber_, 0, wxALIGN_CENTER_HORIZONTAL);
  inside->AddSpacer(7);
  numbers_ = new wxPanel(body_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                         "PersonalContactNumberListWindow");
  numberSizer_ = new wxBoxSizer(wxVERTICAL);
  numbers_->SetSizer(numberSizer_);
  inside->Add(numbers_, 1, wxEXPAND | wxLEFT | wxRIGHT, 20);
  inside->AddSpacer(7);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  ok_ = new wxButton(this, kOkId, _("Ok"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ok");
  cancel_ = new wxButton(this, kCancelId, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                         "cancel");
  buttons->Add(ok_, 0);
  buttons->AddSpacer(7);
  buttons->Add(cancel_, 0, wxRIGHT, 10);
  main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
  main->AddSpacer(7);
  ok_->SetDefault();

  addNumber_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(userinteraction) << L"Clicked on Button Add number";
    wxWindowUpdateLocker freeze(this);
    AddNumber(L"");
    // Before the labels have come, AddNumber only queues the number, so there may be no row to
    // focus.
    if (!rows_.empty()) rows_.back().number->SetFocus();
  });
  ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
  cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    BLOG_DEBUG(userinteraction) << L"Clicked on Button Cancel";
    Close(false);
  });
  FitBody();
  Layout();
  Fit();
  const wxSize screen = ScreenArea();
  // The fitted size is the smallest the user can set. The window opens 80 DIP higher than that and
  // at least 460 DIP wide, both cut to the screen: at normal scaling a fit of 400 by 600 opens as
  // 460 by 680 if there is room.
  SetMinSize(wxSize(std::min(GetSize().GetWidth(), screen.x), std::min(GetSize().GetHeight(), screen.y)));
  SetSize(wxSize(std::min(std::max(GetSize().GetWidth(), FromDIP(460)), screen.x),
                 std::min(GetSize().GetHeight() + FromDIP(80), screen.y)));
  CentreOnScreen();
  fields_[FirstName]->SetFocus();
}

// ---------------------------------------------------------------------------
// Numbers

std::size_t PersonalContactFrame::LabelIndex(const std::wstring& value) const {
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    if (labels_[i]->GetValue() == value) return i;
  }
  // The size stands for "not found", so callers compare before they index. While labels_ is empty
  // every value ends here.
  return labels_.size();
}

void PersonalContactFrame::AddNumber(const std::wstring& number) {
  if (labels_.empty()) {
    // Filed once the labels are there (a contact made of a number opens
    // the editor before they came).
    pendingNumbers_.push_back(number);
    return;
  }
  // A new row takes the label after the last row's and stops at the final one: with three labels,
  // rows added in turn get 0, 1, 2 and 2. If the last row has nothing selected, the new one gets
  // 0.
  std::size_t label = 0;
  if (!rows_.empty()) {
    const int last = rows_.back().label->GetSelection();
    label = last < 0 ? 0 : std::min(static_cast<std::size_t>(last) + 1, labels_.size() - 1);
  }
  AddNumberRow(label, number, false);
  // The first number is marked at once. The checkbox handler and RemoveNumber then keep a mark on
  // one of the rows.
  if (rows_.size() == 1) SetPreferred(0);
}

// The label must be a valid index into labels_. The row keeps plain pointers: its panel is a child
// of numbers_ and the parent of the other controls, so destroying the panel ends them all.
void PersonalContactFrame::AddNumberRow(std::size_t label, const std::wstring& number, bool preferred) {
  NumberRow row;
  row.panel = new wxPanel(numbers_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                          "PersonalContactNumberListItem");
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  row.panel->SetSizer(line);
  row.label = new wxChoice(row.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                           "label");
  // The same order as labels_, so that BuildDocument can turn the selection back into a label by
  // its index.
  for (const auto& each : labels_) row.label->Append(each->GetLabel());
  row.label->SetSelection(static_cast<int>(label));
  // As tall as its entry: at twice the text "Work" was cut at the bottom.
  WidenChoiceToItsEntries(*row.label);
  row.number = new wxTextCtrl(row.panel, wxID_ANY, number, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              "number");
  row.number->SetMaxLength(kFieldLength);
  row.number->SetMinSize(wxSize(-1, row.number->GetCharHeight() + FromDIP(10)));
  SetAccessibleName(*row.label, _("Number label"));
  SetAccessibleName(*row.number, _("Number"));
  row.preferred = new wxCheckBox(row.panel, wxID_ANY, _("Preferred"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "preferred");
  row.preferred->SetValue(preferred);
  row.remove = new wxButton(row.panel, wxID_ANY, _("Remove"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                            wxDefaultValidator, "remove");
  line->Add(row.label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  line->Add(row.number, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  line->Add(row.preferred, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  line->Add(row.remove, 0, wxALIGN_CENTER_VERTICAL);
  numberSizer_->Add(row.panel, 0, wxEXPAND | wxBOTTOM, 4);
  wxPanel* panel = row.panel;
  // Rows are found by their panel: their places change as rows go.
  const auto indexOf = [this, panel] {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].panel == panel) return i;
    }
    return rows_.size();
  };
  // SetValue raises no checkbox event, so neither branch below calls this handler again.
  row.preferred->Bind(wxEVT_CHECKBOX, [this, indexOf](wxCommandEvent& event) {
    const std::size_t at = indexOf();
    if (at == rows_.size()) return;
    // One number is the preferred one: a row is unmarked by marking another.
    if (event.IsChecked()) SetPreferred(at);
    else rows_[at].preferred->SetValue(true);
  });
  row.remove->Bind(wxEVT_BUTTON, [this, indexOf](wxCommandEvent&) {
    const std::size_t at = indexOf();
    // The click is still being handled by a button of the row that is to go, so the removal waits
    // until the event is over.
    if (at < rows_.size()) CallAfter([this, at] { RemoveNumber(at); });
  });
  rows_.push_back(row);
  // Marks the row again to clear the others: if a record has two preferred numbers, the later one
  // keeps the mark.
  if (preferred) SetPreferred(rows_.size() - 1);
  GrowToFit();
}

// The screen's work area less the window manager's frame (not known until
// the window is shown, so some room is kept for it): the window grows no
// further, its body scrolls.
wxSize PersonalContactFrame::ScreenArea() const {
  // A window that is on no display yet is measured against the first one.
  const int display = wxDisplay::GetFromWindow(this);
  const wxSize area =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea().GetSize();
  const wxSize decorations = GetSize() - GetClientSize();
  // With no frame known yet, a work area of 1280 by 720 at normal scaling leaves 1272 by 688.
  return wxSize(area.x - std::max(decorations.x, FromDIP(8)), area.y - std::max(decorations.y, FromDIP(32)));
}

// The body as tall as what it holds, or as the screen leaves it: a scrolled
// window asks for no height of its own.
void PersonalContactFrame::FitBody() {
  // The numbers' panel was measured before its newest row.
  numbers_->InvalidateBestSize();
  body_->FitInside();
  const wxSize inside = body_->GetSizer()->GetMinSize();
  // The full height is set first, so that the excess is measured against it. If the window needs
  // 820 pixels and the screen leaves 720, over is 100 and a body of 700 is cut to 600. The cut
  // stops at 80 DIP.
  body_->SetMinSize(inside);
  const int over = GetSizer()->ComputeFittingWindowSize(this).GetHeight() - ScreenArea().GetHeight();
  if (over > 0) body_->SetMinSize(wxSize(inside.GetWidth(), std::max(FromDIP(80), inside.GetHeight() - over)));
}

// Only enlarges the window: a size the user chose stays unless the contents need more. FitBody
// goes before the measuring, because the fitting size depends on the body's minimum size.
void PersonalContactFrame::GrowToFit() {
  numbers_->Layout();
  FitBody();
  const wxSize screen = ScreenArea();
  wxSize best = GetSizer()->ComputeFittingWindowSize(this);
  best = wxSize(std::min(best.GetWidth(), screen.x), std::min(best.GetHeight(), screen.y));
  if (GetSize().GetHeight() < best.GetHeight() || GetSize().GetWidth() < best.GetWidth()) {
    SetSize(wxSize(std::max(GetSize().GetWidth(), best.GetWidth()), std::max(GetSize().GetHeight(), best.GetHeight())));
  }
  Layout();
  CallAfter([this] { LogSpots(); });
}

// Where the fields, the numbers and the buttons are on the screen, in the
// log kept for diagnostics: what drives the program from outside (its
// end-to-end tests) clicks them there.
void PersonalContactFrame::LogSpots() const {
  // Calls made while the window is still being built log nothing, as its places are not final.
  if (!IsShownOnScreen()) return;
  for (int field = 0; field < kFieldCount; ++field) LogSpot(*fields_[field], L"field \"" + FieldLabel(field) + L"\"");
  for (std::size_t row = 0; row < rows_.size(); ++row) LogSpot(*rows_[row].number, wxString::Format("number %zu", row + 1));
  LogSpot(*addNumber_, L"button \"Add a number\"");
  LogSpot(*ok_, L"button \"Ok\"");
}

// Leaves one box checked, or none if the row is past the end.
void PersonalContactFrame::SetPreferred(std::size_t row) {
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].preferred->SetValue(i == row);
}

void PersonalContactFrame::RemoveNumber(std::size_t row) {
  // The index was queued by the Remove button, so it is checked again when the call runs.
  if (row >= rows_.size()) return;
  // Read before Destroy, which deletes the checkbox together with the panel and takes the panel
  // out of numberSizer_.
  const bool preferred = rows_[row].preferred->GetValue();
  rows_[row].panel->Destroy();
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  // The mark passes to the first number left: with rows 0, 1 and 2 and the mark on 1, removing 1
  // marks row 0.
  if (preferred && !rows_.empty()) SetPreferred(0);
  // The remaining rows close up inside the body; the window keeps its size.
  numbers_->Layout();
  body_->FitInside();
  Layout();
}

// This and the three getters below give null for a row past the end. The pointers hold until the
// row is removed, which FillFromDocument also does to every row.
wxTextCtrl* PersonalContactFrame::GetNumberField(std::size_t row) const {
  return row < rows_.size() ? rows_[row].number : nullptr;
}
wxChoice* PersonalContactFrame::GetNumberLabel(std::size_t row) const {
  return row < rows_.size() ? rows_[row].label : nullptr;
}
wxCheckBox* PersonalContactFrame::GetPreferredBox(std::size_t row) const {
  return row < rows_.size() ? rows_[row].preferred : nullptr;
}
wxButton* PersonalContactFrame::GetRemoveButton(std::size_t row) const {
  return row < rows_.size() ? rows_[row].remove : nullptr;
}

// ---------------------------------------------------------------------------
// Opening

void PersonalContactFrame::OnLabels(long status, const std::vector<boost::shared_ptr<mdl::labels::IPhoneLabel>>& labels) {
  BLOG_DEBUG(eventhandler) << L"Handle Phone labels fetched: " << status << L", " << labels.size();
  // The empty list decides that the fetch failed; the status is only logged.
  if (labels.empty()) {
    // No number can be filed without them.
    ShowMessage(pc::kConfigurationFailed);
    return;
  }
  // Set before the loop below, since AddNumber queues its number again while labels_ is empty.
  labels_ = labels;
  for (const std::wstring& number : std::exchange(pendingNumbers_, {})) AddNumber(number);
  // The form is ready: laid out by now.
  CallAfter([this] { LogSpots(); });
  // The record came before the labels and was kept by OnRead. FillFromDocument replaces the rows
  // present by now with those of the record.
  if (pendingDocument_) {
    const auto document = std::move(pendingDocument_);
    FillFromDocument(*document);
  }
}

void PersonalContactFrame::OnRead(long status, const boost::shared_ptr<mdl::contact::ContactDocument>& document) {
  BLOG_DEBUG(eventhandler) << L"Handle Personal contact read: " << status;
  if (status == 404) return;  // Not stored yet: "Ok" creates it.
  // The form is locked here, so that Ok cannot replace a stored contact with fields that were
  // never filled from it.
  if (status != 200 || !document) {
    ShowMessage(pc::kReadFailed);
    return;
  }
  // Filling now would lose every number, because LabelIndex finds nothing without labels.
  if (labels_.empty()) {
    pendingDocument_ = document;
    return;
  }
  FillFromDocument(*document);
}

void PersonalContactFrame::FillFromDocument(const mdl::contact::ContactDocument& document) {
  // Each row removed or added lays the window out again; the lock keeps these steps off the screen
  // until the function returns.
  wxWindowUpdateLocker freeze(this);
  const std::wstring* values[kFieldCount] = {&document.firstName, &document.lastName,   &document.company,
                                             &document.department, &document.email,     &document.street,
                                             &document.postalCode, &document.city,      &document.country,
                                             &document.speedDial};
  // ChangeValue sets the text without sending a text event.
  for (int field = 0; field < kFieldCount; ++field) fields_[field]->ChangeValue(*values[field]);
  while (!rows_.empty()) RemoveNumber(rows_.size() - 1);
  for (const auto& number : document.phoneNumbers) {
    const std::size_t label = LabelIndex(number.type);
    // A number filed under a label the server no longer has is not shown.
    if (label < labels_.size()) AddNumberRow(label, number.number, number.preferred);
  }
  const int state = pc::StateOfServerText(document.contactStatus);
  // A status text that maps to no state leaves the choice as it stands.
  if (state >= 0) state_->SetSelection(state);
  Layout();
  Refresh();
}

// ---------------------------------------------------------------------------
// Saving

boost::shared_ptr<mdl::contact::ContactDocument> PersonalContactFrame::BuildDocument() const {
  // Reads the controls as they are at the time of the call. During a save they have been locked
  // since Ok, so a document built after the second read still holds what was validated.
  auto document = boost::make_shared<mdl::contact::ContactDocument>();
  if (!key_.empty()) document->contactId = key_;
  std::wstring* values[kFieldCount] = {&document->firstName, &document->lastName,   &document->company,
                                       &document->department, &document->email,     &document->street,
                                       &document->postalCode, &document->city,      &document->country,
                                       &document->speedDial};
  for (int field = 0; field < kFieldCount; ++field) *values[field] = fields_[field]->GetValue().ToStdWstring();
  const int state = state_->GetSelection();
  if (state >= 0 && state < pc::kStateCount) {
    document->contactStatus = pc::StateServerText(state);
    document->showInDefaultContactList = pc::ShownInDefaultList(state);
  }
  for (const NumberRow& row : rows_) {
    mdl::contact::PhoneNumber number;
    number.number = row.number->GetValue().ToStdWstring();
    const int label = row.label->GetSelection();
    // The row shows the label's text, but its value is what gets stored, and LabelIndex looks for
    // that value on reading. With nothing selected the type stays as a new PhoneNumber has it.
    if (label >= 0 && static_cast<std::size_t>(label) < labels_.size()) number.type = labels_[label]->GetValue();
    number.preferred = row.preferred->GetValue();
    document->phoneNumbers.push_back(number);
  }
  return document;
}

void PersonalContactFrame::OnOk() {
  BLOG_DEBUG(userinteraction) << L"Clicked on Button OK";
  // Without this check, a further Ok during a save would send the contact twice.
  if (saving_ || disabled_) return;
  pc::Form form;
  form.firstName = fields_[FirstName]->GetValue().ToStdWstring();
  form.lastName = fields_[LastName]->GetValue().ToStdWstring();
  form.email = fields_[Email]->GetValue().ToStdWstring();
  form.speedDial = fields_[SpeedDial]->GetValue().ToStdWstring();
  for (const NumberRow& row : rows_) form.numbers.push_back(row.number->GetValue().ToStdWstring());
  const pc::Problem problem = pc::Validate(form);
  // The numbers that passed are shown as they are stored.
  const std::size_t rewritten = problem.row < 0 ? rows_.size() : static_cast<std::size_t>(problem.row);
  for (std::size_t i = 0; i < rewritten && i < rows_.size(); ++i) rows_[i].number->ChangeValue(form.numbers[i]);
  if (problem.message != pc::kNoMessage) {
    ShowMessage(problem.message);
    switch (problem.message) {
      case pc::kMissingName: fields_[FirstName]->SetFocus(); break;
      case pc::kBadEmail: fields_[Email]->SetFocus(); break;
      case pc::kMissingNumber: addNumber_->SetFocus(); break;
      case pc::kBadSpeedDial: fields_[SpeedDial]->SetFocus(); break;
      default:
        // The remaining messages may concern one number, and the focus goes to its row.
        if (problem.row >= 0) rows_[static_cast<std::size_t>(problem.row)].number->SetFocus();
    }
    return;
  }
  // Clears an older message. It also enables the controls, so it has to come before the
  // EnableControls(false) below.
  ShowMessage(pc::kNoMessage);
  if (!services_.contacts) {
    OnSaveFailed();
    return;
  }
  saving_ = true;
  EnableControls(false);
  // A key does not prove that the contact is stored, as OnRead accepts a 404. The fresh read
  // settles it, and OnSaveRead acts on its status.
  if (!key_.empty()) {
    readRequest_ = services_.contacts->GetPersonalContact(
        key_, [this](long status, boost::shared_ptr<mdl::contact::ContactDocument>) { OnSaveRead(status); });
  } else {
    createRequest_ = services_.contacts->CreatePersonalContact(
        BuildDocument(), [this](long status, boost::shared_ptr<mdl::contact::ContactDocument> document) {
          OnCreated(status, document);
        });
  }
}

void PersonalContactFrame::OnSaveRead(long status) {
  BLOG_DEBUG(eventhandler) << L"Handle Personal contact read before saving: " << status;
  if (status == 200) {
    updateRequest_ = services_.contacts->UpdatePersonalContact(
        BuildDocument(), [this](long answer, boost::shared_ptr<mdl::contact::ContactDocument>) { OnUpdated(answer); });
  } else if (status == 404) {
    // No contact is stored under this key, so it is created; BuildDocument passes key_ on as its
    // id.
    createRequest_ = services_.contacts->CreatePersonalContact(
        BuildDocument(), [this](long answer, boost::shared_ptr<mdl::contact::ContactDocument> document) {
          OnCreated(answer, document);
        });
  } else {
    OnSaveFailed();
  }
}

void PersonalContactFrame::OnCreated(long status, const boost::shared_ptr<mdl::contact::ContactDocument>& document) {
  BLOG_DEBUG(eventhandler) << L"Handle Personal contact created: " << status;
  // Any 2xx status counts as success, 201 as well as 200.
  if (status < 200 || status > 299) {
    OnSaveFailed();
    return;
  }
  // Listeners run before the window starts to close, so they can still use it.
  saved_(document);
  Close(false);
}

void PersonalContactFrame::OnUpdated(long status) {
  BLOG_DEBUG(eventhandler) << L"Handle Personal contact updated: " << status;
  if (status < 200 || status > 299) {
    OnSaveFailed();
    return;
  }
  if (!Close(true)) Destroy();
}

// Gives the form back with everything the user typed, so that Ok can be tried again. saving_ must
// be cleared, or OnOk would return at once.
void PersonalContactFrame::OnSaveFailed() {
  saving_ = false;
  ShowMessage(pc::kSaveFailed);
  EnableControls(true);
}

// A form locked by disabled_ stays locked whatever the caller asks for. Cancel is left out, so it
// works during a save too, and disabling numbers_ covers the rows inside it.
void PersonalContactFrame::EnableControls(bool enable) {
  if (disabled_) enable = false;
  state_->Enable(enable);
  for (wxTextCtrl* field : fields_) field->Enable(enable);
  ok_->Enable(enable);
  addNumber_->Enable(enable);
  numbers_->Enable(enable);
}

// Sets more than the text: kNoMessage also enables the controls, so a caller that wants them
// locked does that afterwards. The bar changes the height needed, hence the GrowToFit at the end.
void PersonalContactFrame::ShowMessage(pc::Message message) {
  if (message == pc::kNoMessage) {
    failure_->Hide();
    EnableControls(true);
  } else {
    failureText_->SetLabel(pc::MessageText(message));
    failure_->Show();
    // Without its configuration or its record the form cannot be used:
    // only "Cancel" is left, and no later answer gives the form back.
    if (message == pc::kConfigurationFailed || message == pc::kReadFailed) {
      disabled_ = true;
      EnableControls(false);
    }
  }
  GrowToFit();
  Refresh();
}

wxString PersonalContactFrame::GetMessageText() const {
  // A hidden bar keeps its last text, so visibility decides whether there is a message.
  return failure_->IsShown() ? failureText_->GetLabel() : wxString();
}

}  // namespace gui
