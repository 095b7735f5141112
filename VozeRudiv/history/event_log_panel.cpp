/*
 * Builds the page over the event log: a filter link with its icon, a clear link and the list below
 * them. A menu choice arrives as a position, becomes a call type and ends in SetFilter, which sets
 * the list's filter key and the look of the link together. Searches and activation pass straight
 * on to the list. Clearing goes to the event log instead, and the log's added and removed signals
 * come back to decide whether the two links are enabled.
 */
#include "history/event_log_panel.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/eventlog/ievent_log_manager.h"
#include "history/history_list_window.h"
#include "history/history_texts.h"
#include "ui/controls/control_look.h"
#include "ui/controls/link_button.h"

namespace gui {

namespace {

// The label is kept untranslated, since wxTRANSLATE just marks it for the catalogue;
// wxGetTranslation runs where it is shown. The table is indexed by LogCallType, so its order has
// to follow the enum's values.
struct FilterLook {
  const char* label;
  const wchar_t* icon;
};

// By LogCallType.
const FilterLook kLooks[] = {
    {wxTRANSLATE("All calls"), L"log_tab.png"},
    {wxTRANSLATE("Missed calls"), L"call_log_missed_small.png"},
    {wxTRANSLATE("Incoming calls"), L"call_log_in_small.png"},
    {wxTRANSLATE("Outbound calls"), L"call_log_out_small.png"},
};

const wxColour kBlue(0, 0, 255);

}  // namespace

// The look set here is the AllCalls one, matching the initial value of filter_, because SetFilter
// is not called during construction.
EventLogPanel::EventLogPanel(wxWindow* parent, wxSizer* sizer, HistoryServices services)
    : AbstractPanel(parent, sizer, wxVERTICAL, wxBOTH), services_(std::move(services)) {
  SetBackgroundColour(ControlLook().GetStyleColour(L"history-panel-background", *wxWHITE));
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  icon_ = new wxStaticBitmap(this, wxID_ANY, ControlLook().GetBitmap(kLooks[AllCalls].icon), wxDefaultPosition,
                             wxDefaultSize, 0, "staticBitmap");
  bar->Add(icon_, 0, wxALIGN_CENTER | wxTOP | wxBOTTOM | wxLEFT, 10);
  filterLink_ = new LinkButton(this, wxGetTranslation(kLooks[AllCalls].label), wxBORDER_NONE);
  filterLink_->SetName("filterLink");
  filterLink_->SetNormalColour(ControlLook().GetStyleColour(L"history-filter-normal-text", kBlue));
  filterLink_->SetHoverColour(ControlLook().GetStyleColour(L"history-filter-hover-text", kBlue));
  menuContents_ = filterLink_->ConnectGetMenuContents([this] { return GetFilterMenuContents(); });
  menuSelected_ = filterLink_->ConnectMenuItemSelected(
      [this](int position, const std::wstring& text) { MenuSelect(position, text); });
  bar->Add(filterLink_, 1, wxALIGN_CENTER | wxLEFT, 5);
  clearLink_ = new LinkButton(this, _("Clear log"), wxBORDER_NONE);
  clearLink_->SetName("clearLink");
  clearLink_->SetToolTip(_("Clear the entire log"));
  clearLink_->SetNormalColour(ControlLook().GetStyleColour(L"history-clear-normal-text", kBlue));
  clearLink_->SetHoverColour(ControlLook().GetStyleColour(L"history-clear-hover-text", kBlue));
  // The filter link and this spacer both have proportion 1, so they share the spare width equally
  // and the clear link stays at the right edge.
  bar->AddStretchSpacer(1);
  bar->Add(clearLink_, 0, wxALIGN_CENTER | wxALL, 10);
  main->Add(bar, 0, wxEXPAND, 0);
  main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
            wxEXPAND, 0);
  list_ = new HistoryListWindow(this, services_, wxID_ANY, "HistoryListWindow");
  main->Add(list_, 1, wxEXPAND, 0);
  clearClicked_ = clearLink_->ConnectClicked([this] { Clear(); });
  GetBoxSizer()->Add(main, 1, wxEXPAND, 0);
  SetAutoLayout(true);
  Layout();
  // The signals tell of later changes only, so the links get their first state here. Without an
  // event log nothing is connected and both links stay disabled.
  OnEventsChanged();
  if (mdl::IEventLogManager* log = services_.eventLog) {
    events_.push_back(log->ConnectOnEventsAdded([this](const mdl::LogEventList&) { OnEventsChanged(); }));
    events_.push_back(log->ConnectOnEventsRemoved([this](const mdl::LogEventList&) { OnEventsChanged(); }));
  }
}

// The slots capture this, so they are cut before the members they use go away.
EventLogPanel::~EventLogPanel() {
  events_.clear();
  clearClicked_.disconnect();
  menuSelected_.disconnect();
  menuContents_.disconnect();
}

// The order here and the table in MenuSelect belong together: a menu entry is known later just by
// its position. Change one and the other has to follow.
std::vector<MenuContent> EventLogPanel::GetFilterMenuContents() const {
  std::vector<MenuContent> entries;
  // The menu's order: all, missed, outbound, incoming.
  for (const LogCallType type : {AllCalls, MissedCalls, OutgoingCalls, IncomingCalls}) {
    MenuContent entry;
    entry.text = wxGetTranslation(kLooks[type].label).ToStdWstring();
    entry.bitmapName = kLooks[type].icon;
    entries.push_back(entry);
  }
  return entries;
}

// Maps a menu position to a call type, which differ in value: position 2 is OutgoingCalls (3) and
// position 3 is IncomingCalls (2). Positions outside 0 to 3 are ignored, and the text serves the
// log line alone.
void EventLogPanel::MenuSelect(int position, const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Menu select " << position << L": " << text;
  static const LogCallType kByPosition[] = {AllCalls, MissedCalls, OutgoingCalls, IncomingCalls};
  if (position < 0 || position > 3) return;
  SetFilter(kByPosition[position]);
}

// Drops the keys of the other types, then adds the type's own. For MissedCalls, "incoming" and
// "outgoing" are removed and "missed" is appended; for AllCalls all three are removed and none is
// added.
void EventLogPanel::SetFilter(LogCallType type) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set filter " << static_cast<int>(type);
  static const wchar_t* const kKeys[] = {nullptr, L"missed", L"incoming", L"outgoing"};
  // At most one key: the type's own.
  for (const wchar_t* key : {L"incoming", L"outgoing", L"missed"}) {
    // AllCalls has a null key, so it must be tested first: building a std::wstring from null is
    // undefined. The wstring also makes this a comparison of text, not of pointers.
    if (type == AllCalls || key != std::wstring(kKeys[type])) list_->RemoveFilter(key);
  }
  if (type != AllCalls) list_->AppendFilter(kKeys[type]);
  filterLink_->SetLabel(wxGetTranslation(kLooks[type].label));
  icon_->SetBitmap(ControlLook().GetBitmap(kLooks[type].icon));
  filterLink_->Refresh();
  filter_ = type;
  // The new label and icon can differ in size from the old ones, so the bar is laid out again.
  Layout();
}

void EventLogPanel::OnSearch(const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Search: " << text;
  list_->Search(history::SplitWords(text));
}

// The list and links are not touched here; the links change when the log reports the removal and
// OnEventsChanged runs.
void EventLogPanel::Clear() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clear log";
  if (services_.eventLog) services_.eventLog->Update(mdl::IEventLogManager::UpdateRemoved);
}

// Counts the whole log, not the filtered rows, so a filter that matches nothing still leaves the
// link enabled for choosing another one.
void EventLogPanel::OnEventsChanged() {
  const bool any = services_.eventLog && services_.eventLog->GetEventCount() > 0;
  clearLink_->Enable(any);
  filterLink_->Enable(any);
}

void EventLogPanel::HandleActivation() { list_->HandleActivation(); }

void EventLogPanel::SetFocus() {
  AbstractPanel::SetFocus();
  if (list_) list_->HandleActivation();
}

void EventLogPanel::OnActivated() { list_->OnActivated(); }

void EventLogPanel::OnDeactivated() { list_->OnDeactivated(); }

// The list is told before the base class changes the visibility, both on showing and on hiding.
bool EventLogPanel::Show(bool show) {
  if (list_) {
    if (show) {
      OnActivated();
    } else {
      OnDeactivated();
    }
  }
  return AbstractPanel::Show(show);
}

}  // namespace gui
