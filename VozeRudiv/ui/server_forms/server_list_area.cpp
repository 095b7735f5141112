/*
 * Builds the widgets that server dialogs share and times their fetches. BuildListAndFormFrame sets
 * up the dialog and lets two callbacks fill the columns, where ServerListSide and ServerListPanels
 * make up the row side and MakeNoItemPanel the idle form side. The structs keep plain pointers to
 * windows that belong to their wx parents, so they must not be used once the dialog is gone.
 * FetchSchedule stands apart from the widgets: its owner reports activations and successes, and it
 * calls back when a fetch is due.
 */
#include "ui/server_forms/server_list_area.h"

#include <algorithm>
#include <chrono>

#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "brisolutils/timer_source.h"
#include "ui/base/translate.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/throbber_control.h"

namespace gui {

wxBitmapButtonEx* MakeHeaderButton(wxWindow* parent, int id, const std::wstring& base, const wxString& tip,
                                   const wxColour& background, bool focusAsHover) {
  auto* button = new wxBitmapButtonEx(parent, id, ControlLook().GetBitmap(base + L"_n.png"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE);
  button->SetBitmapName(base);
  if (focusAsHover) button->SetBitmapFocus(ControlLook().GetBitmap(base + L"_o.png"));
  button->SetToolTip(tip);
  button->SetBackgroundColour(background);
  return button;
}

// Both callbacks run before this returns, the list side first, so they may capture the caller's
// locals by reference. Destroying the returned bar object frees only its pointers; the widgets
// stay with the dialog.
std::unique_ptr<ServerInfoBar> BuildListAndFormFrame(wxTopLevelWindow* dialog, const wxSize& size,
                                                    const std::function<void(wxBoxSizer*)>& listSide,
                                                    const std::function<void(wxBoxSizer*)>& formSide) {
  dialog->SetBackgroundColour(ControlLook().GetStyleColour(L"app-background", wxColour(247, 247, 247)));
  dialog->SetSize(size);
  dialog->CentreOnScreen();
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* bar = new wxBoxSizer(wxVERTICAL);
  auto info = std::make_unique<ServerInfoBar>(dialog, bar);
  main->Add(bar, 0, wxEXPAND);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  listSide(columns);
  columns->Add(new wxStaticLine(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0, wxEXPAND);
  formSide(columns);
  main->Add(columns, 1, wxEXPAND);
  dialog->SetSizer(main);
  return info;
}

// Each axis is handled alone: a 600x400 dialog whose content needs 700x380 becomes 700x400. The
// work area is applied last, so it wins over both the present size and the content's need.
void GrowListAndFormFrameToFit(wxTopLevelWindow* dialog) {
  wxSizer* sizer = dialog->GetSizer();
  if (sizer == nullptr) return;
  const wxSize fitting = sizer->ComputeFittingWindowSize(dialog);
  const wxSize now = dialog->GetSize();
  wxSize wanted(std::max(now.x, fitting.x), std::max(now.y, fitting.y));
  const int display = wxDisplay::GetFromWindow(dialog);
  // A dialog that lies on no display is measured against the first one.
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  wanted.x = std::min(wanted.x, area.width);
  wanted.y = std::min(wanted.y, area.height);
  // With nothing to change, the dialog also keeps the place the user moved it to.
  if (wanted == now) return;
  dialog->SetSize(wanted);
  dialog->CentreOnScreen();
  dialog->Layout();
}

// The header and its row are made here but join no sizer until EndHeader, so that the dialog can
// add its buttons in between.
ServerListSide::ServerListSide(wxWindow* parent, wxBoxSizer* columns)
    : background(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247))) {
  panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  panel->SetBackgroundColour(background);
  sizer = new wxBoxSizer(wxVERTICAL);
  panel->SetSizer(sizer);
  header = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(10, 0);
  columns->Add(panel, 1, wxEXPAND);
}

// Call it once, after the header's buttons and before anything is added to `sizer`: that sizer
// stacks in the order of adding, and the header has to come first.
void ServerListSide::EndHeader() {
  row->Add(10, 0);
  auto* headerSizer = new wxBoxSizer(wxVERTICAL);
  headerSizer->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
  header->SetSizer(headerSizer);
  sizer->Add(header, 0, wxEXPAND);
  sizer->Add(new wxStaticLine(panel, wxID_ANY), 0, wxEXPAND);
}

wxPanel* MakeNoItemPanel(wxWindow* parent) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer(1);
  sizer->Add(
      new wxStaticText(panel, wxID_ANY, Tr("No item selected"), wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE), 0,
      wxALIGN_CENTER_HORIZONTAL);
  sizer->AddStretchSpacer(1);
  panel->SetSizer(sizer);
  return panel;
}

// The line is a sibling of the panel, not its child, so the two have to be shown and hidden
// together.
ServerInfoBar::ServerInfoBar(wxWindow* parent, wxBoxSizer* column) {
  panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  panel->SetBackgroundColour(ControlLook().GetStyleColour(L"info-background-fail", wxColour(255, 204, 204)));
  row = new wxBoxSizer(wxHORIZONTAL);
  icon = new wxStaticBitmap(panel, wxID_ANY, ControlLook().GetBitmap(L"sms_fail.png"));
  row->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxLEFT, 5);
  text = new wxStaticText(panel, wxID_ANY, wxEmptyString);
  text->SetForegroundColour(ControlLook().GetStyleColour(L"info-foreground-fail", wxColour(204, 31, 3)));
  row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  panel->SetSizer(row);
  column->Add(panel, 0, wxEXPAND);
  line = new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  column->Add(line, 0, wxEXPAND);
  Hide();
}

// The layout here places only the icon and the new text inside the bar; the bar's room among the
// columns comes from a layout of the dialog.
void ServerInfoBar::Show(const wxString& message) {
  text->SetLabel(message);
  panel->Show();
  line->Show();
  panel->Layout();
}

// The label is kept, so GetText still gives the last message after the bar is hidden.
void ServerInfoBar::Hide() {
  panel->Hide();
  line->Hide();
}

bool ServerInfoBar::IsShown() const { return panel->IsShown(); }

wxString ServerInfoBar::GetText() const { return text->GetLabel(); }

// All three panels sit in the column with the same stretch, and a sizer gives hidden windows no
// room, so the one shown fills the column. What is visible at the end must match the initial
// state_, which is the empty state.
ServerListPanels::ServerListPanels(wxWindow* parent, wxSizer* column, const wxString& emptyText,
                                   const wchar_t* emptyPicture) {
  emptyPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* emptySizer = new wxBoxSizer(wxVERTICAL);
  emptySizer->AddStretchSpacer(1);
  auto* middle = new wxBoxSizer(wxVERTICAL);
  middle->Add(new wxStaticBitmap(emptyPanel, wxID_ANY, ControlLook().GetBitmap(emptyPicture)), 0,
              wxALIGN_CENTER_HORIZONTAL);
  middle->Add(new wxStaticText(emptyPanel, wxID_ANY, emptyText), 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 5);
  emptySizer->Add(middle, 1, wxALIGN_CENTER_HORIZONTAL);
  emptySizer->AddStretchSpacer(1);
  emptyPanel->SetSizer(emptySizer);
  column->Add(emptyPanel, 1, wxEXPAND);

  listPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  listPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
  column->Add(listPanel, 1, wxEXPAND);
  listPanel->Hide();

  loadingPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* loadingSizer = new wxBoxSizer(wxVERTICAL);
  auto* throbberRow = new wxBoxSizer(wxHORIZONTAL);
  throbber = new wxThrobberControl(loadingPanel, false);
  throbberRow->Add(throbber, 0, wxALIGN_CENTER_VERTICAL);
  loadingSizer->Add(throbberRow, 1, wxALIGN_CENTER_HORIZONTAL);
  loadingPanel->SetSizer(loadingSizer);
  column->Add(loadingPanel, 1, wxEXPAND);
  loadingPanel->Hide();
}

void ServerListPanels::SetState(int state) {
  // The first SetState(LIST_STATE_EMPTY) ends here too and relies on the constructor having shown
  // the right panel.
  if (state == state_) return;
  state_ = state;
  switch (state) {
    case LIST_STATE_EMPTY:
      listPanel->Hide();
      emptyPanel->Show();
      loadingPanel->Hide();
      throbber->Stop(false);
      break;
    case LIST_STATE_LOADING:
      listPanel->Hide();
      emptyPanel->Hide();
      loadingPanel->Show();
      throbber->Start(true);
      break;
    case LIST_STATE_LIST:
      listPanel->Show();
      emptyPanel->Hide();
      loadingPanel->Hide();
      throbber->Stop(false);
      break;
    default: break;
  }
  // Showing and hiding does not move the neighbours by itself; the layout gives the column's room
  // to the panel now visible.
  if (wxWindow* top = wxGetTopLevelParent(listPanel)) {
    top->Layout();
    top->Refresh();
  }
}

// A timer source passed in is kept by reference and must outlive this object. The default clock is
// steady, so setting the system time neither hastens nor delays a refetch.
FetchSchedule::FetchSchedule(mdl::ITimerSource* timers, std::function<std::uint64_t()> clockMs,
                             std::function<void()> fetch)
    : timers_(timers ? *timers : mdl::GlibTimerSource()), clockMs_(std::move(clockMs)), fetch_(std::move(fetch)) {
  if (!clockMs_) {
    clockMs_ = [] {
      return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
    };
  }
}

// Defined here because the header only declares IOneShotTimer, and the unique_ptr needs the
// complete type to delete it.
FetchSchedule::~FetchSchedule() = default;

// Assigning timer_ drops the timer held before: calls at 0 and 100 ms lead to one fetch, at 350
// ms. The callback uses this object, which is why the timer is owned by it.
void FetchSchedule::Schedule() {
  timer_ = timers_.StartOneShot(kFetchDelayMs, [this] { fetch_(); });
}

// The owner must call this when a fetch has succeeded, as the schedule does not see how fetch_
// ends.
void FetchSchedule::Succeeded() { lastSuccess_ = clockMs_(); }

// With a success at 1000 ms, an activation at 300999 does nothing, while one at 301000 fetches at
// 301250. The subtraction is unsigned, so the clock must never run backwards: a smaller reading
// would wrap to a huge age and fetch.
void FetchSchedule::Activated() {
  if (lastSuccess_ && clockMs_() - *lastSuccess_ >= kRefetchAgeMs) Schedule();
}

}  // namespace gui
