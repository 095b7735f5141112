#include "dialogs/caller_id/caller_id_dialog.h"

#include <exception>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "dialogs/caller_id/caller_id_list_item.h"
#include "dialogs/caller_id/caller_id_list_window.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/callrouting/ioutbound_call_routing_entry.h"
#include "ui/base/placeholder_domain.h"
#include "ui/base/translate.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/server_forms/server_list_area.h"

namespace gui {

wxBEGIN_EVENT_TABLE(CallerIdDialog, wxDialog)
  EVT_ACTIVATE(CallerIdDialog::OnActivate)
  EVT_CHAR_HOOK(CallerIdDialog::OnCharHook)
  EVT_BUTTON(CallerIdDialog::kRefreshButtonId, CallerIdDialog::OnRefreshButton)
wxEND_EVENT_TABLE()

namespace {
const wxColour kAppBackground(247, 247, 247);
}

CallerIdDialog::CallerIdDialog(wxWindow* parent, const wxString& title, const ServerDialogServices& services)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
               "dialog"),
      services_(services),
      routing_(services.callRouting) {
  queryConnection_ = routing_->ConnectOnQueryCallRoutingStatusChanged(
      [this](mdl::callrouting::RequestStatus s, const mdl::callrouting::OperationResult& r) {
        OnQueryCallerIdsStatusChanged(s, r);
      });
  targetsConnection_ = routing_->ConnectOnCallRoutingTargetsChanged(
      [this](mdl::callrouting::CallRoutingTargets entries) { OnCallerIdsStatusUpdated(std::move(entries)); });
  setConnection_ = routing_->ConnectOnSetCallRoutingStatusChanged(
      [this](mdl::callrouting::RequestStatus s, const mdl::callrouting::OperationResult& r) {
        OnSetCallerIdStatusChanged(s, r);
      });
  SetBackgroundColour(ControlLook().GetStyleColour(L"app-background", kAppBackground));
  SetSize(400, 290);
  // Centred at its own size, so that all of it is on the screen.
  CentreOnScreen();

  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* infoColumn = new wxBoxSizer(wxVERTICAL);
  info_ = std::make_unique<ServerInfoBar>(this, infoColumn);
  info_->row->AddStretchSpacer(1);
  refresh_ = new wxBitmapButtonEx(info_->panel, kRefreshButtonId, ControlLook().GetBitmap(L"refresh_n.png"),
                                  wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
  refresh_->SetBitmapName(L"refresh");
  refresh_->SetToolTip(Tr("Refresh caller id list"));
  refresh_->SetBackgroundColour(ControlLook().GetStyleColour(L"info-background-fail", wxColour(255, 204, 204)));
  info_->row->Add(refresh_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  main->Add(infoColumn, 0, wxEXPAND);

  auto* contentRow = new wxBoxSizer(wxHORIZONTAL);
  auto* listColumn = new wxBoxSizer(wxVERTICAL);
  auto* content = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  content->SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", wxColour(247, 247, 247)));
  auto* contentSizer = new wxBoxSizer(wxVERTICAL);
  panels_ = std::make_unique<ServerListPanels>(content, contentSizer, Tr("You have no caller ids."));
  list_ = new CallerIdListWindow(this, panels_->listPanel, kListId, wxDefaultPosition, wxDefaultSize, 0,
                                 "CallerIdListWindow");
  panels_->listPanel->GetSizer()->Add(list_, 1, wxEXPAND);
  content->SetSizer(contentSizer);
  listColumn->Add(content, 1, wxEXPAND);
  contentRow->Add(listColumn, 1, wxEXPAND);
  contentRow->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0, wxEXPAND);
  main->Add(contentRow, 1, wxEXPAND);
  SetSizer(main);

  ShowNotification(NOTIFICATION_NONE);
  SetListState(LIST_STATE_LOADING);
  fetch_ = std::make_unique<FetchSchedule>(services_.timers, services_.clockMs, [this] { FetchCallerIds(); });
  fetch_->Schedule();
  Relayout();
  Show();
}

CallerIdDialog::~CallerIdDialog() {
  closed_(this);
  fetch_.reset();
  queryConnection_.reset();
  targetsConnection_.reset();
  setConnection_.reset();
}

int CallerIdDialog::GetListState() const { return panels_->GetState(); }
bool CallerIdDialog::IsInfoBarShown() const { return info_->IsShown(); }
wxString CallerIdDialog::GetInfoText() const { return info_->GetText(); }
bool CallerIdDialog::IsRefreshShown() const { return refresh_->IsShown(); }

void CallerIdDialog::Relayout() {
  Layout();
  Refresh();
}

void CallerIdDialog::FetchCallerIds() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle fetch Caller Ids";
  SetListState(LIST_STATE_LOADING);
  QueryCallerIds();
}

void CallerIdDialog::QueryCallerIds() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"QueryCallerIds";
  try {
    const ServerRequestValues v = ReadServerRequestValues(services_, kPlaceholderDomain, L"unknown", mdl::TicketCalls);
    routing_->QueryCallRouting(v.server, v.domain, v.userId, v.ticket);
  } catch (const std::exception& e) {
    // A fetch that cannot be sent ends as a failed one, not in a throbber
    // that runs for ever.
    BLOG_MESSAGE(brisol::log_channel::unknown) << L"Failed to fetch caller ids: " << brisol::Utf8ToWide(e.what());
    OnQueryCallerIdsStatusChanged(mdl::callrouting::RequestStatus::Completed, mdl::callrouting::OperationResult{});
  }
}

void CallerIdDialog::OnQueryCallerIdsStatusChanged(mdl::callrouting::RequestStatus status,
                                                   const mdl::callrouting::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle QueryCallerIdsStatusChanged";
  if (status != mdl::callrouting::RequestStatus::Completed) return;
  if (result.httpResponseCode >= 200 && result.httpResponseCode <= 299) {
    fetch_->Succeeded();
    ShowNotification(NOTIFICATION_NONE);
    const mdl::callrouting::CallRoutingTargets& targets = routing_->GetCallRoutingTargets();
    if (targets.empty()) {
      // Rows of an earlier answer would be left under the empty panel.
      list_->RemoveAllItems();
      SetListState(LIST_STATE_EMPTY);
      return;
    }
    OnCallerIdsStatusUpdated(targets);
    SetListState(LIST_STATE_LIST);
    return;
  }
  ShowNotification(NOTIFICATION_FETCH_FAILED);
  SetListState(LIST_STATE_LIST);
  Relayout();
}

void CallerIdDialog::OnCallerIdsStatusUpdated(mdl::callrouting::CallRoutingTargets entries) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle CallerIdsStatusUpdated";
  wxWindowUpdateLocker freeze(this);
  list_->RemoveItems(list_->GetItems());
  for (const auto& entry : entries) AddCallerIdItem(entry);
  SetListState(list_->GetItems().empty() ? LIST_STATE_EMPTY : LIST_STATE_LIST);
  Relayout();
  if (IsActive()) KeepTheKeyboard();
}

void CallerIdDialog::KeepTheKeyboard() {
  wxWindow* focus = FindFocus();
  if (focus != nullptr && focus != this && IsDescendant(focus) && focus->IsShownOnScreen()) return;
  // The line in use, else the first (the list scrolls a focused row into
  // view).
  wxWindow* row = nullptr;
  for (ListItem* item : list_->GetItems()) {
    auto* line = dynamic_cast<CallerIdListItem*>(item);
    if (!line || !line->IsShownOnScreen()) continue;
    if (!row) row = line;
    if (line->GetEntry() && line->GetEntry()->IsActive()) row = line;
  }
  if (row) {
    row->SetFocus();
  } else if (refresh_->IsShownOnScreen()) {
    refresh_->SetFocus();
  }
}

void CallerIdDialog::AddCallerIdItem(boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry) {
  list_->AddItem(new CallerIdListItem(list_, std::move(entry), list_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL, "CallerIdListItem"));
}

void CallerIdDialog::OnCallerIdListSelectionChanged(ListItem* item) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle CallerIdListSelectionChanged";
  auto* row = dynamic_cast<CallerIdListItem*>(item);
  if (!row) {
    refresh_->Disable();
    return;
  }
  refresh_->Enable();
  // A wx handler must not let an exception out: the click would end the
  // program. Whatever keeps the change from being sent is a failed change.
  try {
    SetCallerId(row->GetEntry());
  } catch (const std::exception& e) {
    BLOG_MESSAGE(brisol::log_channel::unknown) << L"Failed to set caller id: " << brisol::Utf8ToWide(e.what());
    ShowNotification(NOTIFICATION_SET_FAILED);
  }
}

void CallerIdDialog::SetCallerId(boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> entry) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Caller Id";
  const ServerRequestValues v = ReadServerRequestValues(services_, L"", L"unknown", mdl::TicketCalls);
  routing_->SetCallRouting(v.server, v.domain, v.userId, v.ticket, std::move(entry));
}

void CallerIdDialog::OnSetCallerIdStatusChanged(mdl::callrouting::RequestStatus status,
                                                const mdl::callrouting::OperationResult& result) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle SetCallerIdStatusChanged";
  if (status != mdl::callrouting::RequestStatus::Completed) return;
  if (result.httpResponseCode >= 200 && result.httpResponseCode <= 299) {
    ShowNotification(NOTIFICATION_NONE);
    // Modeless: ending it would assert on GTK and leave it shown.
    Hide();
    return;
  }
  ShowNotification(NOTIFICATION_SET_FAILED);
  Relayout();
}

void CallerIdDialog::ShowNotification(NOTIFICATION notification) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show notification " << static_cast<int>(notification);
  switch (notification) {
    case NOTIFICATION_NONE: info_->Hide(); break;
    case NOTIFICATION_SET_FAILED:
      refresh_->Hide();
      info_->Show(Tr("Failed to set caller id."));
      break;
    case NOTIFICATION_FETCH_FAILED:
      refresh_->Show();
      info_->Show(Tr("Failed to fetch caller ids."));
      break;
  }
  Relayout();
  // The bar takes room from the list: the line the user chose stays in view.
  if (ListItem* chosen = list_->GetListItemDescendantHasFocus()) list_->ScrollToItem(chosen);
}

void CallerIdDialog::SetListState(int state) { panels_->SetState(state); }

void CallerIdDialog::OnRefreshButton(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Refresh";
  FetchCallerIds();
}

void CallerIdDialog::OnCharHook(wxKeyEvent& event) {
  // Escape closes it as its close box does: the toolkit's own Escape finds
  // no Cancel button here.
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
    Close();
    return;
  }
  event.Skip();
}

void CallerIdDialog::OnActivate(wxActivateEvent& event) {
  if (event.GetActive()) {
    fetch_->Activated();
    KeepTheKeyboard();
  }
  event.Skip();
}

}  // namespace gui
