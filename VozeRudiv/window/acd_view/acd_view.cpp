/*
 * Builds the agent's bar and keeps it in step with the account, the remote settings, the dock menu
 * and the stored layout. Construct makes the panels and buttons, then replays the last account
 * event and the current settings through the same handlers that later changes use. Requests for
 * dialling, contacts, calls and messages pass through CreateCallWindow to a separate StandardView.
 * The pointer callWindow_ is what they share: it is set on creation, cleared when that window
 * reports its closing, and not set while signed out, so it is tested before use.
 */
#include "window/acd_view/acd_view.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/queue_info/queue_info_panel.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "ui/base/translate.h"
#include "ui/base/window_geometry.h"
#include "ui/controls/look_helpers.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_panel.h"
#include "window/acd_view/docking_app_bar.h"
#include "window/audio_controls/audio_control_panel.h"
#include "window/standard_view/standard_view.h"
#include "window/standard_view/view_audio_services.h"

namespace gui {

namespace {

// SaveLayout writes the first two keys and RestoreLayout reads them; the manager's address is read
// at sign-in.
const wchar_t kDockKey[] = L"/view/ACD/dock";
const wchar_t kHeightKey[] = L"/view/ACD/h";
const wchar_t kManagerKey[] = L"/view/ACD/manager";
// Windows opened under a bar at the top are moved this far below it.
constexpr int kGapBelowBar = 4;

// Proportion 0 keeps the line thin while wxEXPAND stretches it across the sizer's direction, so a
// vertical line belongs in a horizontal sizer. With a null sizer the line is created but not
// placed.
wxStaticLine* Separator(wxWindow* parent, wxSizer* sizer, int orientation) {
  auto* line = new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                orientation == wxVERTICAL ? wxLI_VERTICAL : wxLI_HORIZONTAL, "staticLine");
  if (sizer) sizer->Add(line, 0, wxEXPAND | wxALL, 2);
  return line;
}

}  // namespace

AcdView::AcdView(FrameServices services, AcdViewServices viewServices)
    : wxDockingFrame(std::move(services), wxHORIZONTAL, wxBOTH), viewServices_(std::move(viewServices)) {
  // One binding covers the ids from first to last, so the three dock ids must stay consecutive,
  // with kDockTopId lowest and kDockNoneId highest.
  Bind(wxEVT_MENU, &AcdView::OnDockMenu, this, kDockTopId, kDockNoneId);
  Bind(wxEVT_SIZE, &AcdView::OnSize, this);
  Bind(wxEVT_BUTTON, &AcdView::OnCallWindow, this, kCallWindowId);
  Bind(wxEVT_BUTTON, &AcdView::OnRudoveButton, this, kRudoveId);
  Bind(wxEVT_BUTTON, &AcdView::OnHelpMe, this, kHelpMeId);
}

AcdView::~AcdView() {
  // The connected lambdas hold `this`. They are cut here, before any member they use is destroyed.
  callWindowClosing_.disconnect();
  connections_.clear();
}

void AcdView::Construct() {
  BLOG_INFO(brisol::log_channel::gui) << L"Construct AcdView";
  CreateMenuBar();
  AbstractPanel* content = GetContentPanel();
  wxBoxSizer* main = content->GetBoxSizer();
  const wxColour brand = GetBrandingMainColour();
  content->SetBackgroundColour(brand);

  // Column 1: the queues over the notices and the call, which share the row.
  auto* column1 = new wxBoxSizer(wxVERTICAL);
  // Proportion 1 gives this column the spare width of the bar; the second column, added with 0,
  // keeps the width its controls need.
  main->Add(column1, 1, wxEXPAND);
  QueueInfoServices queues;
  queues.queues = Services().queues;
  queues.account = Services().account;
  queues.timers = Services().timers;
  queues.relayout = [this] { Layout(); };
  queueInfoPanel_ = new QueueInfoPanel(content, std::move(queues), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL, "QueueInfoPanel");
  queueInfoPanel_->SetBackgroundColour(brand);
  column1->Add(queueInfoPanel_, 0, wxEXPAND);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  column1->Add(middle, 1, wxEXPAND);
  liveAidPanel_ = new LiveAidPanel(mdl::LiveAidManager::GetShared(), content, middle, wxHORIZONTAL);
  // Without an account the panel is still built but follows no presence. The remote settings are
  // passed as a function, so they are looked up when asked for and not frozen at construction.
  if (mdl::IUserAccount* account = Services().account) {
    liveAidPanel_->FollowOwnPresence(AccountAvatarServices(
        account, Services().settings,
        [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return GetCurrentRemoteSettings(); },
        Services().timers));
  }
  Separator(content, middle, wxVERTICAL);
  activeCallPanel_ = new ActiveCallPanel(this, content, middle, wxBOTH, viewServices_.activeCall);
  activeCallPanel_->SetName("ActiveCallPanel");
  // The vector keeps the connection alive: a scoped_connection that went out of scope here would
  // disconnect at once.
  connections_.push_back(boost::make_shared<boost::signals2::scoped_connection>(
      activeCallPanel_->ConnectHelpAvailable([this](bool available) { EnableHelpMe(available); })));

  Separator(content, main, wxVERTICAL);

  // Column 2: the buttons beside the audio controls, so that the bar is no
  // higher than a column of buttons (below each other the two made a bar
  // of 200 pixels and more).
  auto* column2 = new wxBoxSizer(wxHORIZONTAL);
  main->Add(column2, 0, wxEXPAND);
  column2->AddSpacer(3);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  column2->Add(buttons, 0, wxLEFT | wxBOTTOM, 5);
  const auto button = [&](int id, const char* label, const char* name) {
    auto* b = new wxButton(content, id, Tr(label), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    buttons->Add(b, 0, wxEXPAND | wxLEFT | wxTOP, 3);
    return b;
  };
  helpMeButton_ = button(kHelpMeId, "Help Me", "helpMeButton");
  callWindowButton_ = button(kCallWindowId, "Call...", "callWindowButton");
  rudoveButton_ = button(kRudoveId, "Rudove", "rudoveButton");
  // Hidden through the sizer, so that it takes no room either. The settings replayed at the end of
  // Construct show it when the feature is enabled.
  buttons->Show(rudoveButton_, false);
  // A row of queue buttons is kept free in the bar, also before the queues
  // are known, so that the docked bar has room for them when they come: a
  // queue's button has a border of 3 around it, its row 3 above, and the
  // panel a line above and below the rows.
  constexpr int kQueueRowExtra = 2 * 3 + 3 + 2 * 2;
  // The extra is 6 + 3 + 4 = 13, so a button 34 high keeps 47 free. The width of -1 sets no
  // minimum.
  queueInfoPanel_->SetMinSize(wxSize(-1, helpMeButton_->GetBestSize().y + kQueueRowExtra));
  audioControlPanel_ =
      new AudioControlPanel(content, true, ViewAudioServices(*this, Services(), viewServices_.callWindow.sound));
  connections_.push_back(audioControlPanel_->ConnectOnCallWithChanged([this] { UpdateCallWithMenu(); }));
  // A choice in Call > Call with shows on the device button.
  connections_.push_back(boost::make_shared<boost::signals2::scoped_connection>(
      ConnectOnCallWithChanged([this] { audioControlPanel_->OnCallWithUpdate(); })));
  column2->Add(audioControlPanel_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);

  // As high as its content needs: the bar takes a strip off every other
  // window's room.
  GetSizer()->SetMinSize(800, -1);
  // Sign-in may have happened before this view existed, so the last event is replayed now that the
  // buttons are there. Without an account the null event leaves them disabled.
  OnUserAccountEvent(Services().account ? Services().account->GetLastEvent() : mdl::UserAccountEventPtr());
  static const mdl::RemoteSettings none;
  // Comparing with default settings makes whatever differs from the defaults count as a change on
  // this first call.
  OnRemoteSettingsUpdated(*GetCurrentRemoteSettings(), none);
  // Has to follow the account event, which sets signedIn_ and managerAddress_ and judges the
  // button by the manager's address alone. An agent with no manager address whose call panel
  // already has a help address gets the button enabled here.
  EnableHelpMe(activeCallPanel_->HasHelpAddress() || (signedIn_ && !managerAddress_.empty()));
  Layout();
  Refresh();
}

// A null event and any kind other than SignedIn take the signed-out branch. The manager's address
// is left as it was then, which is why Construct tests signedIn_ along with it.
void AcdView::OnUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  // The base clears the next call's flags and keeps the menus' rules.
  AbstractView::OnUserAccountEvent(event);
  // Before Construct there are no buttons, and signedIn_ stays false until Construct replays the
  // event. One test serves both buttons, as they are made together.
  if (!helpMeButton_) return;
  if (event && event->kind == mdl::UserAccountEvent::SignedIn) {
    managerAddress_ = Services().settings ? Services().settings->GetString(kManagerKey, L"") : std::wstring();
    helpMeButton_->Enable(!managerAddress_.empty());
    callWindowButton_->Enable(true);
    signedIn_ = true;
  } else {
    helpMeButton_->Enable(false);
    callWindowButton_->Enable(false);
    signedIn_ = false;
  }
}

void AcdView::OnRemoteSettingsUpdated(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before) {
  AbstractView::OnRemoteSettingsUpdated(now, before);
  // The engine's and the views' parts that depend on it are built anew.
  if (now.IsCtiv5Enabled() != before.IsCtiv5Enabled()) SetRefreshFlags();
  // The sizer shows or hides the button so that its space comes and goes with it; the new
  // arrangement takes effect only with the Layout that follows.
  if (rudoveButton_ && rudoveButton_->GetContainingSizer()) {
    rudoveButton_->GetContainingSizer()->Show(rudoveButton_, now.IsRudoveCollaborationEnabled());
    Layout();
  }
}

void AcdView::SetRefreshFlags() {
  if (Services().featureManager) Services().featureManager->SetRefreshFlag(mdl::IFeatureManager::All, true);
}

void AcdView::EnableHelpMe(bool available) {
  if (helpMeButton_) helpMeButton_->Enable(available);
}

// May run many times, but adds the Dock submenu once: finding kDockMenuId in the menu means that
// it is there already.
void AcdView::UpdateViewMenuChecks() {
  AbstractView::UpdateViewMenuChecks();
  wxMenu* view = GetViewMenu();
  if (!view || !view->FindItem(cmd::kViewAcdAgent)) return;
  view->FindItem(cmd::kViewAcdAgent)->Check(true);
  if (view->FindItem(kDockMenuId)) return;
  view->AppendSeparator();
  // The view menu owns the submenu once it is appended; dockMenu_ only refers to it.
  dockMenu_ = new wxMenu;
  dockMenu_->AppendCheckItem(kDockTopId, Tr("&Top"));
  dockMenu_->AppendCheckItem(kDockBottomId, Tr("&Bottom"));
  dockMenu_->AppendCheckItem(kDockNoneId, Tr("&None"));
  view->Append(kDockMenuId, Tr("Dock"), dockMenu_);
  // Asking for the present position sets the check marks and moves nothing, because Dock returns
  // once it sees no change.
  Dock(GetDockPosition());
}

void AcdView::Dock(int position) {
  if (dockMenu_) {
    // The marks are set even when the position stays the same: clicking a check item toggles it,
    // so choosing Top while at the top would otherwise leave it unmarked. A left or right position
    // has no item, gives 0 and leaves the marks alone.
    const int checked = position == DockTop ? kDockTopId
                        : position == DockBottom ? kDockBottomId
                        : position == DockNone ? kDockNoneId
                                               : 0;
    if (checked != 0) {
      for (int id : {kDockTopId, kDockBottomId, kDockNoneId}) dockMenu_->Check(id, id == checked);
    }
  }
  if (position == GetDockPosition()) return;
  if (position == DockNone) {
    Undock();
    return;
  }
  // The qualified name reaches the base's version; a plain Dock(position) would call this method
  // again without end.
  wxDockingFrame::Dock(position);
}

void AcdView::OnDockMenu(wxCommandEvent& event) {
  Dock(event.GetId() == kDockTopId ? DockTop : event.GetId() == kDockBottomId ? DockBottom : DockNone);
}

void AcdView::RestoreLayout() {
  const int position = Services().settings ? Services().settings->GetInt(kDockKey, DockTop) : DockTop;
  // Without settings the position is DockTop, so this branch, which dereferences them, is entered
  // only when they exist.
  if (position == DockNone) {
    Dock(position);
    settings::RestoreWindowGeometry(*Services().settings, GetViewName(), this);
    return;
  }
  // Until the user gives it a height (by its border), the bar is as high as
  // its content: docking fits it.
  const int height = Services().settings ? Services().settings->GetInt(kHeightKey, 0) : 0;
  Dock(position);
  // Dock positions are handed on as DockingAppBar edges, so both enums must agree in value, with
  // left lowest and bottom highest. A height of 0 means that none is stored.
  if (position >= DockLeft && position <= DockBottom && height > 0) {
    // Only the thickness is stored: the edge gives place and width.
    GetAppBar().SetHeight(height);
    // SetHeight only remembers the number; SetEdge cuts the strip and moves the frame. With a
    // height of 120 and free space starting at y 28, a top bar covers rows 28 to 147.
    GetAppBar().SetEdge(position);
  }
}

void AcdView::SaveLayout() {
  if (!Services().settings) return;
  {
    // The inner scope ends this batch before the base saves the floating place or the second batch
    // is opened.
    mdl::SettingsBatch batch(*Services().settings, true);
    batch.SetInt(kDockKey, GetDockPosition());
  }
  if (GetDockPosition() == DockNone) {
    AbstractView::SaveLayout();
    return;
  }
  mdl::SettingsBatch batch(*Services().settings, true);
  // The frame's own size would still count the border it had while floating, so the toolkit's
  // figure is stored.
  batch.SetInt(kHeightKey, DockingAppBar::NativeRect(*this).height);
}

bool AcdView::Close(bool force) {
  // Forced, so the call window cannot refuse. Its closing signal clears callWindow_ during this
  // call.
  if (callWindow_) callWindow_->Close(true);
  return AbstractView::Close(force);
}

void AcdView::OnSize(wxSizeEvent& event) {
  Layout();
  // Size events can arrive before Construct has made the panel. The virtual size is set to the
  // visible one so that the panel lays its rows out in the space it has.
  if (queueInfoPanel_) {
    queueInfoPanel_->SetVirtualSize(queueInfoPanel_->GetSize());
    queueInfoPanel_->Layout();
  }
  Refresh();
  // Lets the event go on to the handlers of the base classes.
  event.Skip();
}

void AcdView::KeepBelowTheBar(wxWindow& window) {
  if (GetDockPosition() != DockTop) return;
  const wxRect bar = DockingAppBar::NativeRect(*this);
  const wxPoint at = window.GetPosition();
  // GetBottom is the last row inside the bar, so 1 more is the first row below it. With a bar on
  // rows 0 to 99, a window at y 40 moves to 104, while one at y 100 stays where it is.
  if (at.y < bar.GetBottom() + 1) window.Move(at.x, bar.GetBottom() + 1 + kGapBelowBar);
}

void AcdView::CreateCallWindow() {
  if (!signedIn_) {
    BLOG_TRACE(brisol::log_channel::gui) << L"AcdView::CreateCallWindow Returning as User is not signed in";
    return;
  }
  if (callWindow_) {
    if (callWindow_->IsIconized()) callWindow_->Iconize(false);
    callWindow_->Show();
    callWindow_->SetFocus();
    return;
  }
  // A copy is made to be moved from, so this view's own services stay intact.
  FrameServices services = Services();
  callWindow_ = new StandardView(this, std::move(services), viewServices_.callWindow);
  callWindow_->ConstructCallWindow();
  // Assigning to the scoped connection also drops the one to an earlier call window.
  callWindowClosing_ = callWindow_->ConnectOnClose([this] { OnCallWindowClosing(); });
  if (Services().settings) settings::RestoreWindowGeometry(*Services().settings, callWindow_->GetViewName(), callWindow_);
  // Comes after the stored place is restored, since that place may lie under the bar, and before
  // Show, so that the window does not appear and then jump.
  KeepBelowTheBar(*callWindow_);
  callWindow_->Raise();
  callWindow_->Show();
}

void AcdView::OnCallWindowClosing() {
  // Only the pointer is dropped, the window is not deleted here; the next request builds a new
  // one.
  callWindow_ = nullptr;
  SetRefreshFlags();
}

void AcdView::OnCallWindow(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Call Window";
  CreateCallWindow();
}

void AcdView::OnRudoveButton(wxCommandEvent&) {
  CreateCallWindow();
  if (callWindow_) callWindow_->ShowMoxtraRudove(L"");
}

bool AcdView::ShowMoxtraCollaboration(mdl::ListContact& contact) {
  return callWindow_ && callWindow_->ShowMoxtraCollaboration(contact);
}

MoxtraDetails* AcdView::GetMoxtraDetails() { return callWindow_ ? callWindow_->GetMoxtraDetails() : nullptr; }

void AcdView::OnHelpMe(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Help me";
  const std::wstring address = activeCallPanel_->GetHelpAddress();
  // Needs both an address and the call manager; if either is missing, the click ends in the notice
  // below.
  if (!address.empty() && viewServices_.activeCall.localCalls) {
    try {
      // Listed in the call window and shown here like any other call; none
      // when the manager takes no call now.
      mdl::CallAddress(*viewServices_.activeCall.localCalls, address);
    } catch (const std::invalid_argument&) {
      BLOG_WARNING(brisol::log_channel::gui) << L"The queue's support address is no SIP address: " << address;
    }
    return;
  }
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidManager::GetShared(), 1, 0);
  notice->AddMember(Tr("No Help number available"));
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  // The notice is handed over with its lifetime, so `notice` is empty afterwards.
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime, 0);
}

// The pattern of the requests below: the window is opened or brought forward, then tested, because
// a signed-out agent gets none and the request is dropped. A window still open from before the
// sign-out receives it all the same.
void AcdView::SetDialText(const std::wstring& text) {
  CreateCallWindow();
  if (callWindow_) callWindow_->SetDialText(text);
}

void AcdView::ShowMissedCalls() {
  CreateCallWindow();
  if (callWindow_) callWindow_->ShowMissedCalls();
}

void AcdView::DoShowInbox() {
  CreateCallWindow();
  if (callWindow_) callWindow_->ShowInbox();
}

void AcdView::DoShowVoicemail() {
  CreateCallWindow();
  if (callWindow_) callWindow_->DoShowVoicemail();
}

void AcdView::ShowCalls() {
  CreateCallWindow();
  if (callWindow_) callWindow_->ShowCalls();
}

// The argument is ignored: the contacts are shown first and the dial field takes the focus last.
// It is the call window's field, as FocusDialField does nothing in this view.
void AcdView::ShowContacts(bool) {
  CreateCallWindow();
  if (!callWindow_) return;
  callWindow_->ShowContacts(true);
  callWindow_->FocusDialField();
}

void AcdView::OnMenuViewDialControl(wxCommandEvent& event) {
  ShowContacts(true);
  AbstractView::OnMenuViewDialControl(event);
}

}  // namespace gui
