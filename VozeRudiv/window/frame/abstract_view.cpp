// The main frame's life: its making and ending, the state its entries follow,
// showing, closing and the attention request.

#include "window/frame/abstract_view.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "contacts/personal_contact/personal_contact_frame_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/icall_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/urlfetcher/url_fetcher.h"
#include "settings/iapp_settings.h"
#include "settings/settings_operations.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "ui/base/placeholder_domain.h"
#include "ui/base/urgency_hint.h"
#include "ui/base/window_geometry.h"
#include "ui/controls/abstract_panel.h"
#include "ui/controls/control_look.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/live_aid/live_aid_item.h"
#include "window/frame/application_data_refresher.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;

}  // namespace

// The null parent is what makes a main view; Initialise gets that answer as a flag. The base class
// is built before the members, so services.applicationName is read before services is moved into
// services_.
AbstractView::AbstractView(wxWindow* parent, FrameServices services, int orientation, int stretch)
    : wxFrame(parent, wxID_ANY, services.applicationName, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      services_(std::move(services)) {
  Initialise(orientation, stretch, parent == nullptr);
}

// Ends first what could still call into the frame: the refresher, which was given the frame as its
// host, then the connections and the timers, whose slots capture this. The Call with item needs a
// delete only while it is out of the Call menu, since a wxMenu deletes the items it holds.
AbstractView::~AbstractView() {
  refresher_.reset();
  connections_.clear();
  attentionTimer_.reset();
  diagnosticTimer_.reset();
  diagnosticNotice_.reset();
  if (callWithItem_ && !callWithInMenu_) delete callWithItem_;
}

// The order matters. The sizer exists before the content panel that is given it, and the refresher
// exists before the connections and window events that can lead to it. The settings service is
// used without a test and so must be present, while most other services may be null.
void AbstractView::Initialise(int orientation, int stretch, bool mainView) {
  SetDoubleBuffered(false);
  const wxColour background = ControlLook().GetStyleColour(L"background-colour", wxNullColour);
  if (background.IsOk()) SetBackgroundColour(background);
  // wxDEFAULT_FRAME_STYLE contains wxCLIP_CHILDREN, which the constructor passed to wxFrame; only
  // that bit is taken out here.
  SetWindowStyle(wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
  frameSizer_ = new wxBoxSizer(orientation);
  SetSizer(frameSizer_);

  IRefresherHost& host = *this;
  refresher_ = std::make_unique<ApplicationDataRefresherFsm>(host);
  using Event = ApplicationDataRefresherFsm::Event;
  // The refresher is told of changes by events, so a main view first feeds it the present state:
  // whether the window is active, then whether the user is signed in. A secondary view sends
  // Disable instead.
  if (mainView) {
    refresher_->ProcessEvent(IsActive() ? Event::Activated : Event::Deactivated);
    refresher_->ProcessEvent(IsUserSignedIn() ? Event::SignedIn : Event::SignedOut);
  } else {
    refresher_->ProcessEvent(Event::Disable);
  }

  if (IGuiServices* gui = GetGuiServices()) {
    // A missing icon file costs only the icons: std::invalid_argument is logged and the frame is
    // still built. Other exceptions leave the constructor.
    try {
      SetIcons(gui->GetResourceLoader().GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
    } catch (const std::invalid_argument& e) {
      BLOG_WARNING(brisol::log_channel::gui) << L"No window icons: " << brisol::Utf8ToWide(e.what());
    }
  }
  content_ = new AbstractPanel(this, frameSizer_, orientation, stretch);

  if (services_.account)
    connections_.push_back(
        services_.account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& e) { OnUserAccountEvent(e); }));
  if (services_.personalPresence)
    connections_.push_back(
        services_.personalPresence->ConnectOnRoleChanged([this](const std::wstring& r) { OnPersonalRoleChanged(r); }));
  if (services_.featureManager)
    connections_.push_back(services_.featureManager->ConnectOnFeatureSetChanged([this] { OnFeatureSetChanged(); }));
  if (services_.remoteSettingsManager)
    connections_.push_back(services_.remoteSettingsManager->ConnectSettingsChanged(
        [this](const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before, mdl::RemoteSettingsAction*) {
          OnRemoteSettingsUpdated(now, before);
        }));
  // Both handlers run once by hand, so that the highlight and the queue state are set before the
  // first change is signalled. The connections below keep them current.
  OnHighlightSettingChanged();
  OnQueuesChanged();
  connections_.push_back(
      services_.settings->ConnectOnChanged(L"/general/show-ext-search", [this] { OnHighlightSettingChanged(); }));
  if (services_.queues)
    connections_.push_back(services_.queues->ConnectOnQueuesChanged([this] { OnQueuesChanged(); }));
  if (services_.callManager)
    connections_.push_back(services_.callManager->ConnectCallCreated([this] { OnCallCreated(); }));
  if (services_.myCalls) {
    connections_.push_back(
        services_.myCalls->ConnectRemoteCallCreated([this](mdl::IRemoteCallChannel::Ptr) { OnRemoteCallCreated(); }));
    connections_.push_back(services_.myCalls->ConnectRemoteCallTerminated(
        [this](mdl::IRemoteCallChannel::Ptr) { OnRemoteCallTerminated(); }));
  }
  if (services_.ctiDevices)
    connections_.push_back(services_.ctiDevices->ConnectOnDeviceInfoUpdated([this] { OnCTIDeviceInfoUpdated(); }));
  connections_.push_back(services_.settings->ConnectOnChanged(L"/advanced-call-options/device-info-device-id",
                                                              [this] { OnDeviceIdSettingChanged(); }));

  // Fills the next call's answer place from the stored settings. The feature is read from the
  // configuration in force now, which is the empty one if none has arrived.
  if (HasFeature(mdl::feature::kCtiv5)) {
    InitAnswerPlaceCtiV5();
  } else {
    InitAnswerPlace();
  }

  // OnActivate uses refresher_ without a test, so the binding has to come after the refresher is
  // made.
  Bind(wxEVT_ACTIVATE, &AbstractView::OnActivate, this);
  Bind(wxEVT_CLOSE_WINDOW, &AbstractView::OnCloseWindow, this);
  Bind(wxEVT_CHAR_HOOK, &AbstractView::OnCharHook, this);
  BindCommands();
}

// ---------------------------------------------------------------------------
// The state the entries follow

bool AbstractView::IsUserSignedIn() const { return services_.account && services_.account->IsSignedIn(); }

bool AbstractView::IsCallControlEnabled() const { return settings::IsCallControlEnabled(*services_.settings); }

// Takes the account's configuration first, then the manager's, and last an empty one that is made
// once and shared by every frame. The result is therefore not null, and HasFeature and the menu
// code use it without a test.
boost::shared_ptr<mdl::IRemoteSettings> AbstractView::GetCurrentRemoteSettings() const {
  boost::shared_ptr<mdl::IRemoteSettings> current;
  if (services_.account) current = services_.account->GetRemoteSettings();
  if (!current && services_.remoteSettingsManager) current = services_.remoteSettingsManager->GetRemoteSettings();
  if (!current) {
    static const boost::shared_ptr<mdl::IRemoteSettings> empty(new mdl::RemoteSettings());
    current = empty;
  }
  return current;
}

bool AbstractView::HasFeature(const wchar_t* name) const { return GetCurrentRemoteSettings()->IsFeatureEnabled(name); }

// Null without a call manager, so callers test the pointer before use. It points at the object the
// manager returns by reference, not at a copy held by the frame.
mdl::NextCallOptions* AbstractView::NextCallOptions() const {
  return services_.callManager ? &services_.callManager->GetNextCallOptions() : nullptr;
}

mdl::ITimerSource& AbstractView::GetTimerSource() {
  return services_.timers ? *services_.timers : mdl::GlibTimerSource();
}

// Holds one configuration for the whole request, so that the domain, the user and the feature
// flags come from the same one even if a newer one arrives meanwhile.
RefreshRequest AbstractView::CollectRefreshRequest() {
  RefreshRequest request;
  const auto remote = GetCurrentRemoteSettings();
  try {
    request.server = settings::GetEffectiveString(*services_.settings, L"/server/address");
  } catch (const std::exception&) {
    // No server yet: the services refuse the request themselves.
  }
  request.domain = remote->GetDomain(kPlaceholderDomain);
  request.userId = remote->GetUserId(L"unknown");
  // A ticket manager given to the frame wins over the account's own. With neither, the request
  // keeps its default ticket.
  mdl::IUserTicketManager* tickets = services_.tickets;
  if (!tickets && services_.account) tickets = services_.account->GetUserTicketManager();
  if (tickets) request.ticket = tickets->GetTicket(mdl::TicketCalls);
  request.outboundCallerId = remote->IsFeatureEnabled(mdl::feature::kOutboundCallerId);
  request.ctiv5 = remote->IsFeatureEnabled(mdl::feature::kCtiv5);
  request.callControlEnabled = IsCallControlEnabled();
  request.callRouting = services_.callRouting;
  request.diversion = services_.diversion;
  request.shortcuts = services_.shortcuts;
  request.callControl = services_.callControl;
  return request;
}

// ---------------------------------------------------------------------------
// The frame

bool AbstractView::Show(bool show) {
  // Hiding a frame that is already hidden does nothing and returns false.
  if (!show) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Hide";
    return IsShown() ? wxFrame::Show(false) : false;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show";
  // A frame already on screen skips the block below but is still restored, made the top window and
  // raised, and the result is true.
  bool result = true;
  if (!IsShown()) {
    result = wxFrame::Show(true);
    // The size stays the same; the size event makes the sizer lay out the children again now that
    // the frame is shown.
    SetSize(GetSize());
    SendSizeEvent();
  }
  // OnCloseWindow puts the frame away by iconizing it, not by hiding it, so it can still count as
  // shown here and needs this separate step.
  if (IsIconized()) Iconize(false);
  wxTheApp->SetTopWindow(this);
  Raise();
  return result;
}

// The flag is set first because wxFrame::Close sends the close event before it returns, and
// OnCloseWindow reads the flag there. wxWindow::Close is not virtual: an unforced close through a
// wxWindow pointer bypasses this method and by itself only iconizes a main window.
bool AbstractView::Close(bool force) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Close";
  closing_ = true;
  return wxFrame::Close(force);
}

void AbstractView::OnCloseWindow(wxCloseEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle close window";
  // Listeners are told and the geometry is stored on each close event, even when the frame is then
  // only iconized. A slot on close_ can thus run several times in the life of one frame.
  close_();
  SaveLayout();
  // A close the toolkit does not let us refuse (the session ends) ends the
  // frame like Close().
  if (closing_ || destroyOnClose_ || !event.CanVeto()) {
    // Destroy on a top-level window puts the deletion off until pending events are handled, so
    // returning from this handler is still valid.
    Destroy();
    return;
  }
  if (!IsIconized()) Iconize(true);
}

void AbstractView::OnActivate(wxActivateEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Got wxActivateEvent " << (event.GetActive() ? 1 : 0);
  refresher_->ProcessEvent(event.GetActive() ? ApplicationDataRefresherFsm::Event::Activated
                                             : ApplicationDataRefresherFsm::Event::Deactivated);
  // Skip lets the toolkit's own activation handling run as well.
  event.Skip();
}

void AbstractView::SaveLayout() { settings::SaveWindowGeometry(*services_.settings, GetViewName(), this); }

void AbstractView::SetUrgencyHint(bool urgent) { gui::SetUrgencyHint(*this, urgent); }

// The first request decides how the run ends: a critical one lasts until StopRequestUserAttention
// is called, any other for 2000 ms. Requests made meanwhile start no new timer. With a request at
// 0 ms and another at 1500 ms, the hint still goes at 2000 ms.
void AbstractView::RequestUserAttention(int flags) {
  const bool critical = flags == wxUSER_ATTENTION_ERROR;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request user attention (" << (critical ? L"critical" : L"non critical") << L")";
  if (!attentionRequested_) {
    attentionRequested_ = true;
    if (!critical) {
      attentionTimer_ = GetTimerSource().StartOneShot(2000, [this] { StopRequestUserAttention(); });
    }
  }
  SetUrgencyHint(true);
}

void AbstractView::StopRequestUserAttention() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Stop request user attention";
  if (!attentionRequested_) return;
  attentionRequested_ = false;
  // Released after the stop: the timer may be the caller.
  auto timer = std::move(attentionTimer_);
  SetUrgencyHint(false);
}

// Clears a hint that no running request accounts for. StopRequestUserAttention returns at once
// while the flag is false, so the flag is raised first to get past that test. A request in
// progress is left to its own end.
void AbstractView::StopUserAttentionIfNotRequested() {
  if (attentionRequested_) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Not calling StopRequestUserAttention, as previous notification is in progress";
    return;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"Force Stop request user attention";
  attentionRequested_ = true;
  StopRequestUserAttention();
}

}  // namespace gui
