/*
 * Runs one main window in three layouts, standard, attendant and Razever Idiravuri, by moving,
 * hiding or rebuilding the same controls. Construct makes the controls and connects the signals;
 * SetLayout then adds, moves or removes the tabs and must come after it. The dial field's events
 * lead to a call, a transfer or a search, call signals bring the calls forward and restore the
 * earlier tab, and remote settings decide which web tabs exist. Pointers to pages and panes are
 * set to null when their windows go, and other methods read that null as "not there". Many steps
 * read layout_, so the moment it changes matters.
 */
#include "window/standard_view/standard_view2.h"

#include <algorithm>
#include <type_traits>  // wx/weakref.h uses it without including it

#include <boost/make_shared.hpp>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/call_list/call_list_window.h"
#include "calls/info_messages/info_message_manager.h"
#include "calls/queue_info/queue_info_panel.h"
#include "contacts/contact_list/contact_list_window.h"
#include "dialogs/server_settings/dialog_managers.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/contact_number_search.h"
#include "engine/contact/icontact.h"
#include "engine/contact/list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/iapp_state_manager.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/iapp_services.h"
#include "engine/settings/isettings_manager.h"
#include "engine/webquery/contact_lookup.h"
#include "history/comm_history_list_window.h"
#include "history/event_log_panel.h"
#include "history/history_panels.h"
#include "history/history_texts.h"
#include "messaging/chat_window/email_settings_dialog.h"
#include "messaging/sms_window/isms_frame_manager.h"
#include "presence/custom_activity_dialog/custom_activity_dialog.h"
#include "settings/iapp_settings.h"
#include "settings/settings_operations.h"
#include "ui/base/style_colour.h"
#include "ui/controls/abstract_panel.h"
#include "ui/controls/control_look.h"
#include "ui/controls/text_ctrl_ex.h"
#include "ui/kwend_tabs/kwend_tab_control.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_panel.h"
#include "ui/live_aid/live_aid_sound_handler.h"
#include "ui/live_aid/standard_live_aid_handler.h"
#include "ui/menu_keyboard/menu_keyboard_helper.h"
#include "ui/popups/notification_window.h"
#include "web/collaboration/collab_events.h"
#include "web/collaboration/widget_page.h"
#include "web/engine/page_scripts.h"
#include "window/audio_controls/audio_control_panel.h"
#include "window/dial_field/dial_control_panel.h"
#include "window/standard_view/binder_script.h"
#include "window/standard_view/dial_typed.h"
#include "window/standard_view/placeholder_page.h"
#include "window/standard_view/view_audio_services.h"

namespace gui {

using brisol::log_channel::eventhandler;

namespace {

// A panel of labels only: nothing in it for the keyboard, so Tab passes it
// by (an empty panel would take the focus itself and show nothing).
class LabelPanel : public wxPanel {
 public:
  explicit LabelPanel(wxWindow* parent)
      : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {}
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
};


// Holds the splitter position in pixels: SaveLayout writes it and BuildAttendantPane reads it,
// with -1 standing for none stored.
const wchar_t kSashKey[] = L"/view/Attendant/sash";
const wchar_t kShowQueueKey[] = L"/general/show-queue-in-standard";
// The position of the layouts' own menu in the menu bar.
constexpr size_t kLayoutMenuPosition = 4;

// Works in one pass over the input, so the ampersands it writes are not escaped again: "R&D" grows
// from 3 to 7 characters. ShowUser needs it because the display name is placed inside markup,
// where a bare "<" would be read as a tag.
wxString EscapeMarkup(const std::wstring& text) {
  wxString out;
  for (wchar_t c : text) {
    if (c == L'&') out += "&amp;";
    else if (c == L'<') out += "&lt;";
    else if (c == L'>') out += "&gt;";
    else if (c == L'"') out += "&quot;";
    else if (c == L'\'') out += "&apos;";
    else out += c;
  }
  return out;
}

// An empty prefix matches nothing. GetWidgetTabLook relies on this: attendantPageUrl may be empty,
// and would otherwise match each address it is compared with. A text shorter than the prefix is
// unequal too.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// Without a "?" find returns npos, and substr then keeps the whole address. The log line of
// CreateWidget uses this to leave the query part out.
std::wstring WithoutQuery(const std::wstring& address) { return address.substr(0, address.find(L'?')); }

// The frame's default width: three quarters of the primary display's
// client area, at least 100.
int DefaultWindowWidth() { return std::max(100, wxGetClientDisplayRect().GetWidth() * 3 / 4); }

// A notice's detail over the window, taken away with its notice unless the
// user closed it first or the window itself is going (its children go
// with it).
mdl::LiveAidDetailCloser ShowNoticeDetail(wxWindow& window, const std::wstring& text) {
  // A weak reference turns null when its window is destroyed, so the closer can run long after the
  // notice was closed by hand. IsBeingDeleted covers the time in between, when a window is already
  // going but its reference is not yet null.
  wxWeakRef<wxWindow> detail(ShowNotificationMessage(window, text));
  wxWeakRef<wxWindow> owner(&window);
  return [detail, owner] {
    if (detail && owner && !owner->IsBeingDeleted() && !detail->IsBeingDeleted()) detail->Destroy();
  };
}

}  // namespace

StandardView2::StandardView2(FrameServices services, StandardViewServices viewServices)
    : AbstractView(nullptr, std::move(services), wxVERTICAL, wxBOTH), viewServices_(std::move(viewServices)) {
  // These are bound before Construct has made the controls. A size event can come that early,
  // which is why OnSize tests its panes first.
  Bind(wxEVT_KWEND_TAB_CHANGED, &StandardView2::OnTabChanged, this);
  Bind(wxEVT_SHOW_STREAM, &StandardView2::OnShowStream, this);
  Bind(wxEVT_ICONIZE, &StandardView2::OnMinimize, this);
  Bind(wxEVT_SIZE, &StandardView2::OnSize, this);
}

StandardView2::~StandardView2() {
  // Their notices leave the panel before the windows go.
  soundNotices_.reset();
  liveAidHandler_.reset();
  // The presenter captures this window, while the manager is shared and can outlive it. Left in
  // place, the next detail to show would call into a destroyed window.
  mdl::LiveAidManager::Get().SetMoreInfoPresenter(nullptr);
  // The layouts' menus not in the bar belong to nobody else.
  connections_.clear();
}

// Reads back the names GetViewName gives for the two special layouts. Other names, "Standard2" and
// an empty setting among them, mean the standard layout.
StandardView2::ViewLayout StandardView2::LayoutOfView(const std::wstring& view) {
  if (view == L"Attendant") return LayoutAttendant;
  if (view == L"RazeverIdiravuri") return LayoutRazeverIdiravuri;
  return LayoutStandard;
}

void StandardView2::Construct() {
  BLOG_INFO(brisol::log_channel::gui) << L"Construct Standardview2";
  // The organisations of the collaboration service, for the contacts'
  // conversations there.
  moxtraDetails_.Init();
  CreateMenuBar();
  // The branding value is a text, and only exactly "true" makes a tool bar. Without branding there
  // is none.
  if (Services().branding && Services().branding->GetString(L"general/show-tool-bar", L"false") == L"true") {
    CreateToolBar(wxTB_DEFAULT_STYLE, wxID_ANY, "toolbar");
  }
  AbstractPanel* content = GetContentPanel();
  wxBoxSizer* sizer = content->GetBoxSizer();

  // Who is signed in, and what the program has to say about it.
  user_ = new wxStaticText(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "userName");
  status_ = new wxStaticText(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "status");
  callRequest_ = new wxStaticText(content, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "callRequest");
  sizer->Add(user_, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(10)));
  sizer->Add(status_, wxSizerFlags().Border(wxLEFT | wxRIGHT, FromDIP(10)));
  sizer->Add(callRequest_, wxSizerFlags().Border(wxLEFT | wxRIGHT, FromDIP(10)));
  // The line's visibility is also its state: ShowCallRequest shows it, EndCallRequest hides it,
  // and IsCallRequestShown reads it back.
  callRequest_->Hide();

  // The agent's queues; in the attendant layout they stand under the calls.
  queueInfoPanel_ = new QueueInfoPanel(content, QueueServices(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL, "QueueInfoPanel");
  sizer->Add(queueInfoPanel_, 0, wxEXPAND);
  // Applies the stored choice at once. It has to follow the Add above, because the method reaches
  // the panel through its containing sizer.
  OnShowQueueSettingsChanged();
  // The Options dialog's box: shown or hidden as soon as OK stores it.
  if (Services().settings)
    Keep(Services().settings->ConnectOnChanged(kShowQueueKey, [this] { OnShowQueueSettingsChanged(); }));

  // Everything the program has to tell the user besides the call rows.
  liveAidPanel_ = new LiveAidPanel(mdl::LiveAidManager::GetShared(), content, nullptr, wxHORIZONTAL);
  if (mdl::IUserAccount* account = Services().account) {
    liveAidPanel_->FollowOwnPresence(AccountAvatarServices(
        account, Services().settings,
        [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return GetCurrentRemoteSettings(); },
        Services().timers));
  }
  mdl::LiveAidManager::Get().SetMoreInfoPresenter(
      [this](const std::wstring& text) { return ShowNoticeDetail(*this, text); });
  StandardLiveAidServices notices;
  notices.manager = mdl::LiveAidManager::GetShared();
  notices.account = Services().account;
  notices.ctiDevices = Services().ctiDevices;
  notices.remoteSettings = [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> {
    return GetCurrentRemoteSettings();
  };
  notices.goToInbox = [this] { ShowInbox(); };
  notices.goToVoicemail = [this] { ShowVoicemail(); };
  notices.showMissedCalls = [this] { ShowMissedCalls(); };
  // Each wrapper is made only when its source is set. A wrapper around an unset source would look
  // usable to the handler and fail when called.
  if (viewServices_.voicemails) notices.newVoiceMessages = [this] { return viewServices_.voicemails().newCount; };
  if (viewServices_.missedCalls) notices.newMissedCalls = [this] { return viewServices_.missedCalls().newCount; };
  if (viewServices_.faxes) notices.newFaxMessages = [this] { return viewServices_.faxes().newCount; };
  notices.messageWaiting = viewServices_.messageWaiting;
  notices.queues = Services().queues;
  notices.viewName = [this] { return GetViewName(); };
  if (mdl::ISettingsManager* settings = Services().settings) {
    notices.logApi2 = [settings] { return settings->GetBool(L"/configuration/logapi2", false); };
    notices.serverAddress = [settings] {
      const std::wstring address = settings->GetString(L"/server/address", L"");
      return address.find(L"://") == std::wstring::npos ? L"https://" + address : address;
    };
  }
  notices.openInBrowser = Services().openInBrowser;
  notices.signOut = Services().signOut;
  notices.startUpgrade = Services().startUpgrade;
  notices.showUserProfile = [this] {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Handle change password: the user profile page";
    GotoUserProfile();
  };
  notices.showDetail = [this](const std::wstring& text) { return ShowNoticeDetail(*this, text); };
  notices.ownPresence.headerBrandingDark = [] { return ControlLook().IsHeaderBrandingDark(); };
  notices.ownPresence.showActivityDiversions = Services().showActivityDiversions;
  notices.ownPresence.showShortcuts = Services().showPresenceShortcuts;
  notices.ownPresence.showFuturePresence = Services().showFuturePresence;
  if (mdl::ISettingsManager* settings = Services().settings) {
    notices.ownPresence.presenceApi = [settings] { return settings->GetBool(L"/configuration/presenceapi", false); };
  }
  // The dialog's services are put together at each opening, so they hold the managers the account
  // has at that moment. Without an account the ticket and mapping fields keep their defaults.
  notices.ownPresence.openCustomActivity = [this](const CustomActivityRequest& request) {
    CustomActivityDialogServices dialog;
    dialog.remoteSettings = [this] { return GetCurrentRemoteSettings(); };
    dialog.settings = Services().settings;
    if (mdl::IUserAccount* account = Services().account) {
      dialog.tickets = account->GetUserTicketManager();
      dialog.accountMappings = account->GetDiversionMappingManager();
    }
    return OpenCustomActivityDialog(_("Custom activity"), request, dialog);
  };
  notices.ownPresence.showCallerIds = [] {
    mdl::IAppServices* app = GetAppServices();
    if (ICallerIdDialogManager* dialogs = app ? app->GetCallerIdDialogManager() : nullptr) dialogs->ShowDialog();
  };
  // The services are moved into the handler, so `notices` must not be used below this line.
  liveAidHandler_ = std::make_unique<StandardLiveAidHandler>(std::move(notices));
  soundNotices_ = std::make_unique<LiveAidSoundHandler>(mdl::LiveAidManager::GetShared());
  soundNotices_->Init(viewServices_.sound, Services().localCalls);

  DialControlServices dial = DialFieldServices(*this, Services());
  dial.dialButton = true;
  // The tabs are no tab pages: the button enables for what Return dials.
  dial.dialable = [this](const std::wstring& text) {
    // Follows the same order as OnDial, so the button and Return agree. On the Contacts tab a
    // contact the search can dial enables it, and a text several contacts match disables it.
    // Otherwise the text has to give a call address.
    if (contactListWindow_ && tabControl_ && tabControl_->GetSelectedTabId() == TabContacts) {
      if (contactListWindow_->CanDialFromSearch(text)) return true;
      if (contactListWindow_->IsSearchAmbiguous(text)) return false;
    }
    return !mdl::CallAddressFromText(text, GetCurrentRemoteSettings()->GetDomain(L"")).empty();
  };
  dialControlPanel_ = new DialControlPanel(content, dial);
  sizer->Add(dialControlPanel_, 0, wxEXPAND);
  Keep(dialControlPanel_->ConnectOnTextKeyDown([this] { OnTextKeyDown(); }));
  Bind(EVT_DIAL, &StandardView2::OnDial, this);
  Bind(EVT_START_SEARCH, &StandardView2::OnStartSearch, this);

  auto* host = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  sizer->Add(host, 1, wxEXPAND);
  host->SetBackgroundColour(wxNullColour);
  host->SetSizer(new wxBoxSizer(wxHORIZONTAL));
  splitter_ = new wxSplitterWindow(host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3DSASH | wxSP_LIVE_UPDATE,
                                   "splitter");
  splitter_->SetBackgroundColour(wxNullColour);
  // The limit holds for each pane, so two panes need 900 plus the sash, which fits into the 1000
  // that UpdateMinSize asks for in the attendant layout.
  splitter_->SetMinimumPaneSize(FromDIP(450));
  host->GetSizer()->Add(splitter_, 1, wxEXPAND);
  leftPane_ = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  leftPane_->SetSizer(new wxBoxSizer(wxVERTICAL));
  // Starts with the left pane alone; the right one comes with BuildAttendantPane and goes with
  // DropAttendantPane.
  splitter_->Initialize(leftPane_);
  tabControl_ = new KwendTabControl(leftPane_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "KwendTabControl");
  leftPane_->GetSizer()->Add(tabControl_, 1, wxEXPAND | wxRIGHT, 4);
  tabControl_->SetBackgroundColour(wxNullColour);

  brandingBar_ = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  // This colour is used directly without branding, and as the fallback handed to GetStyleColour
  // with it.
  const wxColour brand(0, 114, 188);
  brandingBar_->SetBackgroundColour(Services().branding ? GetStyleColour(*Services().branding, L"branding-main", brand)
                                                        : brand);
  sizer->Add(brandingBar_, 0, wxEXPAND);
  auto* brandingSizer = new wxBoxSizer(wxHORIZONTAL);
  brandingBar_->SetSizer(brandingSizer);
  audioControlPanel_ =
      new AudioControlPanel(brandingBar_, false, ViewAudioServices(*this, Services(), viewServices_.sound));
  // The device button and the Call with menu show the same choice. A change on the button
  // refreshes the menu here, and the connection below works the other way.
  Keep(audioControlPanel_->ConnectOnCallWithChanged([this] { UpdateCallWithMenu(); }));
  // A choice in Call > Call with shows on the device button.
  Keep(ConnectOnCallWithChanged([this] { audioControlPanel_->OnCallWithUpdate(); }));
  brandingSizer->Add(audioControlPanel_, 0, wxALIGN_CENTER_VERTICAL);
  brandingSizer->AddStretchSpacer(1);
  // The logo is decoration: if its bitmap cannot be had, the exception ends here with a log line
  // and the window is built without it.
  try {
    auto* logo = new wxStaticBitmap(brandingBar_, wxID_ANY, ControlLook().GetBitmap(L"branding_item_bg_logo.png"),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    brandingSizer->Add(logo, 0, wxRIGHT, 10);
  } catch (const std::invalid_argument& e) {
    BLOG_ERROR(brisol::log_channel::gui) << L"No branding logo: " << e.what();
  }

  // Settings that arrived before the window was built are applied now. Comparing them with an
  // empty set makes what they contain count as changed. The tab control must exist by this point,
  // because OnRemoteSettingsUpdated leaves the tabs alone without it.
  if (const auto now = GetCurrentRemoteSettings()) OnRemoteSettingsUpdated(*now, mdl::RemoteSettings());

  if (mdl::ILocalCallManager* calls = Services().localCalls) {
    // Connected only after the tab control is made, since both handlers use it without a test.
    Keep(calls->ConnectOnChannelAdded([this](const auto& channel) { OnLocalCallCreated(channel); }));
    Keep(
        calls->ConnectOnChannelRemoved([this](const auto& channel) { OnLocalCallTerminated(channel); }));
  }
  if (viewServices_.appState) {
    Keep(viewServices_.appState->ConnectOnTransferProgress([this] { OnTransferProgress(); }));
  }
  Keep(ConnectOnFocusDialField([this] {
    BLOG_DEBUG(eventhandler) << L"Go to input field request";
    // The dial field takes the focus itself in the other layouts.
    if (IsRazeverIdiravuriLayout()) ShowCalls();
  }));
  if (mdl::IMwiManager* mwi = viewServices_.messageWaiting) {
    // The notice follows the manager itself; the badges follow here.
    Keep(mwi->ConnectOnMessagesChanged([this] { UpdateMessageBadges(); }));
    Keep(mwi->ConnectOnMessagesTerminated([this] { UpdateMessageBadges(); }));
  }
  // Gives the notice handler its first state. The Log and Voicemail tabs are added by SetLayout,
  // which calls this again so that their badges are filled too.
  OnMWIUpdated();
  ShowUser();
  // The Attendant menu's transfers and their keys; the menu shows in the
  // attendant layout, the keys work in every layout.
  keyboardHelper_ = std::make_unique<MenuKeyboardHelper>(this);
  Layout();
}

// ---------------------------------------------------------------------------
// Layouts

std::wstring StandardView2::GetViewName() const {
  // LayoutOfView turns the first two names back into their layouts; "Standard2" falls through to
  // the standard one there.
  switch (layout_) {
    case LayoutRazeverIdiravuri:
      return L"RazeverIdiravuri";
    case LayoutAttendant:
      return L"Attendant";
    default:
      return L"Standard2";
  }
}

void StandardView2::SetLayout(ViewLayout layout) {
  // Past this line layout_ names the layout being left, and it keeps doing so until a branch or
  // the common end assigns the new one. The tests for LayoutRazeverIdiravuri inside the branches
  // depend on that.
  if (layout == layout_) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Change layout to " << static_cast<int>(layout);
  // These two tabs belong to all the layouts. Both methods return at once when their panel exists,
  // so only the first change of layout makes them.
  AddLogTab();
  AddVoicemailTab();
  // Both badges once both tabs exist.
  OnMWIUpdated();

  if (layout == LayoutAttendant) {
    if (layout_ == LayoutRazeverIdiravuri) {
      // Makes OnMinimize undo the next minimising of the window, once.
      preventMinimize_ = true;
      EnableCallMenuItems(true);
    }
    audioControlPanel_->ShowCallControlButton(true);
    dialControlPanel_->Show();
    dialControlPanel_->EnableFocusFromCalls(true);
    // The contacts come in and are selected before the attendant tab is deleted, so the selection
    // does not rest on a tab that is about to go.
    AddContactsTab();
    tabControl_->SelectTab(TabContacts, true);
    // Makes sure the call list exists and sits in a tab, because BuildAttendantPane takes it out
    // of there to move it into the right pane.
    AddCallsTab();
    tabControl_->DeleteTab(TabRazeverIdiravuri);
    // The page was destroyed with its tab. Cleared, the pointer tells AttendantPageListsCalls and
    // ShowCalls that there is no page.
    paWidgetPanel_ = nullptr;
    // The Calls tab is about to be removed by BuildAttendantPane, so it must not be the selected
    // one.
    if (tabControl_->GetSelectedTabId() == TabCalls) tabControl_->SelectTab(TabContacts, true);
    BuildAttendantPane();
    RemoveLayoutMenu(false);
    InsertLayoutMenu(true);
  } else if (layout == LayoutRazeverIdiravuri) {
    RemoveLayoutMenu(true);
    audioControlPanel_->ShowCallControlButton(false);
    dialControlPanel_->Hide();
    dialControlPanel_->EnableFocusFromCalls(false);
    tabControl_->DeleteTab(TabContacts);
    // The list went with its tab. If the pointer kept its value, AddContactsTab would log an error
    // and refuse to make a new list.
    contactListWindow_ = nullptr;
    // Has to come before the test below, because AttendantPageListsCalls looks at the page this
    // makes.
    AddAttendantTab();
    // Set here and not just at the end, because HomeTabId answers for layout_ and is asked a few
    // lines below.
    layout_ = layout;
    // The call list keeps its tab, or comes out of the attendant pane into
    // one before the pane goes, unless the attendant page lists the calls.
    if (AttendantPageListsCalls()) {
      RemoveCallsTab();
    } else {
      AddCallsTab();
    }
    DropAttendantPane();
    tabControl_->SelectTab(HomeTabId(), true);
    leftPane_->Layout();
    InsertLayoutMenu(false);
    EnableCallMenuItems(false);
  } else {
    if (layout_ == LayoutRazeverIdiravuri) {
      preventMinimize_ = true;
      EnableCallMenuItems(true);
    }
    RemoveLayoutMenu(true);
    RemoveLayoutMenu(false);
    audioControlPanel_->ShowCallControlButton(true);
    dialControlPanel_->Show();
    dialControlPanel_->EnableFocusFromCalls(true);
    AddContactsTab();
    tabControl_->SelectTab(TabContacts, true);
    tabControl_->DeleteTab(TabRazeverIdiravuri);
    paWidgetPanel_ = nullptr;
    AddCallsTab();
    // HomeTabId must already answer for the standard layout: coming from Razever Idiravuri, the
    // old value could name the Calls tab instead of the contacts.
    layout_ = layout;
    tabControl_->SelectTab(HomeTabId(), true);
    // BuildAttendantPane had called Show on the list. Back in a tab that is not selected, it has
    // to be hidden or it would be drawn over the page shown.
    if (tabControl_->GetSelectedTabId() != TabCalls) callListWindow_->Hide();
    // Only after AddCallsTab has moved the list out: the pane destroys its children with it.
    DropAttendantPane();
  }

  InitKeyBindings();
  layout_ = layout;
  // The queue panel, the check marks of the View menu and the smallest size are worked out from
  // layout_, so they follow its assignment.
  OnShowQueueSettingsChanged();
  UpdateCallWithMenu();
  UpdateViewMenuChecks();
  if (paWidgetPanel_ && viewServices_.followAttendantKeyBindings) viewServices_.followAttendantKeyBindings(paWidgetPanel_);
  GetContentPanel()->Layout();
  Layout();
  UpdateMinSize();
}

// Works out the smallest size from a fixed minimum for the layout and from what the sizers need,
// then grows a window that is already shown and too small. SetLayout calls it last, when the tabs
// and panes are in place.
void StandardView2::UpdateMinSize() {
  const int minWidth = layout_ == LayoutAttendant ? 1000 : layout_ == LayoutRazeverIdiravuri ? 1050 : 400;
  wxSize least = FromDIP(wxSize(minWidth, 600));
  // What the controls need at the current font: with the desktop's text
  // larger, the texts are wider than the pixels set for the usual size.
  // Unsplit, the splitter would reckon the hidden attendant pane's
  // minimum as well: only the shown pane counts.
  splitter_->SetMinSize(splitter_->IsSplit() ? wxDefaultSize : leftPane_->GetEffectiveMinSize());
  // IncTo takes the larger value for each side: a fixed 400 x 600 and contents needing 520 x 480
  // give 520 x 600.
  if (wxSizer* sizer = GetSizer()) least.IncTo(ClientToWindowSize(sizer->CalcMin()));
  const wxSize right = rightPane_ ? rightPane_->GetEffectiveMinSize() : wxSize(0, 0);
  BLOG_DEBUG(brisol::log_channel::gui) << L"Smallest window " << least.x << L"x" << least.y << L" (left pane "
                                       << leftPane_->GetEffectiveMinSize().x << L"x"
                                       << leftPane_->GetEffectiveMinSize().y << L", right pane " << right.x << L"x"
                                       << right.y << L")";
  // Which parts take the height, from the top down.
  if (wxSizer* parts = GetContentPanel() ? GetContentPanel()->GetSizer() : nullptr) {
    std::wstring heights;
    for (wxSizerItem* part : parts->GetChildren()) {
      if (!part->IsShown()) continue;
      const wxString name = part->GetWindow() ? part->GetWindow()->GetName() : wxString("sizer");
      heights += L" " + name.ToStdWstring() + L" " + std::to_wstring(part->CalcMin().y);
    }
    BLOG_DEBUG(brisol::log_channel::gui) << L"Smallest window's heights:" << heights;
  }
  SetMinSize(least);
  // Only a side that is too small grows. A window of 900 x 500 with a minimum of 400 x 600 becomes
  // 900 x 600 and keeps its width.
  if (IsShown() && (GetSize().x < least.x || GetSize().y < least.y)) {
    wxSize size = GetSize();
    size.IncTo(least);
    SetSize(size);
  }
}

void StandardView2::BuildAttendantPane() {
  int sash = Services().settings->GetInt(kSashKey, -1);
  // With nothing stored, five ninths of the default window width go to the left: a client area
  // 1920 pixels wide gives a width of 1440 and a sash at 800.
  if (sash == -1) sash = DefaultWindowWidth() * 5 / 9;
  if (!splitter_->IsSplit()) {
    rightPane_ = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                             "panel");
    // The pane shares the frame's handler, so a move of the sash, which leaves the frame's size
    // alone, also lays out the pane again.
    rightPane_->Bind(wxEVT_SIZE, &StandardView2::OnSize, this);
    rightPane_->SetBackgroundColour(wxNullColour);
    rightPane_->SetSizer(new wxBoxSizer(wxVERTICAL));
    splitter_->SplitVertically(leftPane_, rightPane_, sash);
  }
  // The same call list, moved rather than made again.
  if (wxWindow* calls = tabControl_->RemoveTab(TabCalls)) {
    calls->Reparent(rightPane_);
    calls->Show();
    // A row or so: the list scrolls. More, and at twice the text the
    // pane's minimum (the list, "Groups", the queues) made the window 744
    // pixels high, taller than a 720 pixel screen.
    calls->SetMinSize(FromDIP(wxSize(100, 120)));
    rightPane_->GetSizer()->Add(calls, 1, wxEXPAND | wxRIGHT, FromDIP(6));
  }
  auto* groups = new LabelPanel(rightPane_);
  groups->SetSizer(new wxBoxSizer(wxVERTICAL));
  auto* label = new wxStaticText(groups, wxID_ANY, _("Groups"), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  label->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  groups->GetSizer()->Add(label, 1, wxEXPAND | wxALL, FromDIP(5));
  rightPane_->GetSizer()->Add(groups, 0, wxEXPAND);
  // A second queue panel for this layout only. The one above the tabs stays hidden here, see
  // OnShowQueueSettingsChanged.
  attendantQueueInfoPanel_ = new QueueInfoPanel(rightPane_, QueueServices(), 10000, wxDefaultPosition, wxDefaultSize,
                                                wxTAB_TRAVERSAL, "QueueInfoPanel");
  attendantQueueInfoPanel_->SetBackgroundColour(*wxWHITE);
  attendantQueueInfoPanel_->SetMinSize(FromDIP(wxSize(100, 100)));
  attendantQueueInfoPanel_->SetScrollRate(5, 5);
  rightPane_->GetSizer()->Add(attendantQueueInfoPanel_, 0, wxEXPAND | wxRIGHT, FromDIP(6));
  rightPane_->GetSizer()->AddSpacer(FromDIP(15));
  rightPane_->Layout();
  SetSashPosition(sash);
}

// Whatever is still in the right pane is destroyed with it. A caller that wants to keep the call
// list has to take it out first, as AddCallsTab does.
void StandardView2::DropAttendantPane() {
  // This panel is a child of the pane, so its pointer must not outlive it.
  attendantQueueInfoPanel_ = nullptr;
  if (!splitter_->IsSplit()) return;
  // Unsplit only hides the pane and leaves it to the caller, hence the Destroy after it.
  splitter_->Unsplit(rightPane_);
  rightPane_->Destroy();
  rightPane_ = nullptr;
}

// Used for both queue panels. The callbacks look at layout_ and rightPane_ when they are called,
// so a panel made in one layout still answers rightly after a change to another.
QueueInfoServices StandardView2::QueueServices() {
  QueueInfoServices queues;
  queues.queues = Services().queues;
  queues.account = Services().account;
  queues.timers = Services().timers;
  queues.attendantLayout = [this] { return layout_ == LayoutRazeverIdiravuri; };
  queues.relayout = [this] {
    if (rightPane_) rightPane_->Layout();
    Layout();
  };
  return queues;
}

void StandardView2::OnShowQueueSettingsChanged() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Queue Settings changed";
  if (!queueInfoPanel_) return;
  // Needs both the standard layout and the setting, which counts as off when it is missing. With
  // the setting on, the attendant layout still hides this panel, as it has its own under the
  // calls.
  const bool shown = layout_ != LayoutAttendant && layout_ != LayoutRazeverIdiravuri && Services().settings &&
                     Services().settings->GetBool(kShowQueueKey, false);
  queueInfoPanel_->GetContainingSizer()->Show(queueInfoPanel_, shown);
  GetContentPanel()->Layout();
}

void StandardView2::SetSashPosition(int position) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Sash Position " << position;
  // -1 is what BuildAttendantPane reads for a missing setting, and means no position here too.
  if (!splitter_ || position == -1) return;
  splitter_->SetSashPosition(position, true);
}

void StandardView2::InsertLayoutMenu(bool attendant) {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  if (attendant) {
    // A menu that is already kept is not built twice, so calling this again for the same layout is
    // harmless.
    if (GetAttendantMenu()) return;
    auto* menu = new wxMenu;
    menu->Append(cmd::kAttendantBlindTransfer, _("Blind transfer"), _("Transfer the selected call to a number/contact"));
    menu->Append(cmd::kAttendantAttendedTransfer, _("Attended transfer"), _("Transfer one call to another call"));
    menu->AppendSeparator();
    menu->Append(cmd::kAttendantSendSms, _("Send &SMS"), _("Send SMS to the focused contact"));
    menu->Append(cmd::kAttendantStartChat, _("Start &chat"), _("Send chat to the focused contact"));
    menu->AppendSeparator();
    menu->Append(cmd::kAttendantCallsUp, _("Navigate Calls Up"), _("Move the focus up among Calls"));
    menu->Append(cmd::kAttendantCallsDown, _("Navigate Calls Down"), _("Move the focus down among Calls"));
    menu->Append(cmd::kAttendantContactsUp, _("Navigate Contacts Up"), _("Move the focus up among Contacts"));
    menu->Append(cmd::kAttendantContactsDown, _("Navigate Contacts Down"), _("Move the focus down among Contacts"));
    // The position is held to the end of the bar, since Insert does not accept one beyond it: a
    // bar of three menus gets this as its last, a bar of six gets it at index 4.
    bar->Insert(std::min(kLayoutMenuPosition, bar->GetMenuCount()), menu, _("A&ttendant"));
    SetAttendantMenu(menu);
    return;
  }
  if (GetRazeverIdiravuriMenu()) return;
  auto* menu = new wxMenu;
  menu->Append(cmd::kRiBlindTransfer, _("Blind transfer"), _("Transfer the selected call to a number/contact"));
  menu->Append(cmd::kRiAttendedTransfer, _("Attended transfer"), _("Transfer one call to another call"));
  menu->Append(cmd::kRiTransferToVoicemail, _("Transfer to voicemail"), _("Transfer to voicemail"));
  menu->Append(cmd::kRiTransferTo, _("Transfer to ..."), _("Show the transfer options"));
  menu->Append(cmd::kRiCallBypassDiversion, _("Call with bypass of diversion rules"),
               _("Make a call with bypass of diversion rules"));
  menu->Append(cmd::kRiTransferBypassDiversion, _("Transfer with bypass of diversion rules"),
               _("Transfer the call with bypass of diversion rules"));
  // All entries start greyed, unlike those of the attendant's menu.
  for (wxMenuItem* item : menu->GetMenuItems()) item->Enable(false);
  bar->Insert(std::min(kLayoutMenuPosition, bar->GetMenuCount()), menu, _("Razever Idiravuri"));
  SetRazeverIdiravuriMenu(menu);
}

// Takes the menu out of the bar and destroys it; InsertLayoutMenu builds a new one when the layout
// returns. With no such menu nothing happens, so SetLayout can call it without asking which layout
// was there.
void StandardView2::RemoveLayoutMenu(bool attendant) {
  wxMenu* menu = attendant ? GetAttendantMenu() : GetRazeverIdiravuriMenu();
  wxMenuBar* bar = GetMenuBar();
  if (!menu || !bar) return;
  for (size_t position = 0; position < bar->GetMenuCount(); ++position) {
    if (bar->GetMenu(position) == menu) {
      // Remove gives the menu back to the caller without deleting it, so the delete below is
      // needed. The loop stops here because the positions have shifted.
      bar->Remove(position);
      break;
    }
  }
  delete menu;
  if (attendant) SetAttendantMenu(nullptr);
  else SetRazeverIdiravuriMenu(nullptr);
}

void StandardView2::EnableCallMenuItems(bool enable) {
  if (wxMenu* calls = GetCallMenu()) {
    for (int id : {cmd::kAnswer, cmd::kHangup, cmd::kStartTransfer, cmd::kStartTransferBypassDiversion,
                   cmd::kHoldResume, cmd::kPark, cmd::kRequeue, cmd::kBypassDiversionNextCall,
                   cmd::kIntrudeOngoingCall, cmd::kCallAs, cmd::kRecordingSaveDiscard, cmd::kRecordingPauseResume}) {
      if (wxMenuItem* item = calls->FindItem(id)) item->Enable(enable);
    }
    // "Call with" follows one more rule: it stays greyed while call control is enabled, even when
    // the other entries are switched on.
    if (wxMenuItem* item = calls->FindItem(cmd::kCallWith))
      item->Enable(enable && !settings::IsCallControlEnabled(*Services().settings));
  }
  if (wxMenuBar* bar = GetMenuBar()) {
    // Looked up through the whole bar, not the call menu, so these entries are found in any menu
    // they stand in.
    for (int id : {cmd::kSendMessageEmail, cmd::kSendMessageSms}) {
      if (wxMenuItem* item = bar->FindItem(id)) item->Enable(enable);
    }
  }
}

void StandardView2::UpdateViewMenuChecks() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  // The ACD agent view is not one of this window's layouts. Its entry is in the loop below so that
  // its mark is cleared, and it is never the current one.
  const int current = layout_ == LayoutAttendant          ? cmd::kViewAttendant
                      : layout_ == LayoutRazeverIdiravuri ? cmd::kViewRazeverIdiravuri
                      : layout_ == LayoutStandard         ? cmd::kViewStandard
                                                          : wxID_NONE;
  for (int id : {cmd::kViewAttendant, cmd::kViewRazeverIdiravuri, cmd::kViewStandard, cmd::kViewAcdAgent}) {
    if (wxMenuItem* item = bar->FindItem(id)) item->Check(id == current);
  }
}

void StandardView2::SaveLayout() {
  AbstractView::SaveLayout();
  // The sash means something only while the attendant pane is there. In the other layouts the
  // stored position is left as it was, ready for the next time.
  if (layout_ == LayoutAttendant && splitter_ && splitter_->IsSplit()) {
    Services().settings->SetString(kSashKey, std::to_wstring(splitter_->GetSashPosition()));
  }
}

void StandardView2::ChangeViewHere(const std::wstring& view) {
  // Must run before SetLayout: afterwards layout_ names the new layout and the attendant pane,
  // with its sash, may be gone.
  SaveLayout();
  Services().settings->SetString(L"/general/view", view);
  SetLayout(LayoutOfView(view));
  // SetLayout returns early when the chosen view is the one already shown, and then does not touch
  // the marks. The click itself may have changed one, so they are set here in either case.
  UpdateViewMenuChecks();
}

void StandardView2::OnSize(wxSizeEvent& event) {
  // The handler serves the frame and the right pane. The tests are for sizes that come before
  // Construct and for layouts without the pane.
  if (splitter_) splitter_->Layout();
  if (rightPane_) rightPane_->Layout();
  Layout();
  event.Skip();
}

void StandardView2::OnMinimize(wxIconizeEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Minimize event";
  // Works once for each time SetLayout sets the flag: the first minimising is undone by
  // Iconize(false), and the next one goes through.
  if (event.IsIconized() && preventMinimize_) {
    BLOG_DEBUG(eventhandler) << L"Prevent minimize";
    preventMinimize_ = false;
    Iconize(false);
  }
  event.Skip();
}

// ---------------------------------------------------------------------------
// Tabs

int StandardView2::HomeTabId() const {
  // Names the tab to fall back on. Callers select it before they delete a tab that may be the one
  // shown.
  switch (layout_) {
    case LayoutRazeverIdiravuri:
      // Without a page the attendant tab is empty: the calls' tab instead.
      return tabControl_ && tabControl_->GetTab(TabCalls) ? TabCalls : TabRazeverIdiravuri;
    case LayoutAttendant:
      // The calls are in their own pane beside the tabs.
      return TabContacts;
    default:
      return TabContacts;
  }
}

void StandardView2::AddContactsTab() {
  if (tabControl_->GetTab(TabContacts)) return;
  // A list without a tab breaks the rule that both come and go together. It is logged and left
  // alone, since making a second list would lose track of the first.
  if (contactListWindow_) {
    BLOG_ERROR(brisol::log_channel::gui) << L"An assertion failed: !contactListWindow_ (Contact list window is not nullptr and it's "
                           L"not been added to tabcontrol!)";
    return;
  }
  ContactListServices contacts = ContactListServicesFor(Services(), this);
  contacts.appState = viewServices_.appState;
  contacts.openChat = viewServices_.openChat;
  contacts.smsFrames = viewServices_.smsFrames;
  contacts.infoMessages = viewServices_.infoMessages;
  contacts.clearDialText = [this] { SetDialText(std::wstring()); };
  // The name is asked for at each use, so one list can serve both the standard and the attendant
  // layout and still report the right view.
  contacts.viewName = [this] { return GetViewName(); };
  contacts.selectedCall = [this] { return GetSelectedCall(); };
  contacts.chooseEmailClient = &EnsureEmailClientChosen;
  contacts.emailSeparator = &EmailAddressSeparator;
  contactListWindow_ = new ContactListWindow(tabControl_, std::move(contacts));
  tabControl_->AddTab({TabContacts, L"tab_contacts", _("Contacts").ToStdWstring(), contactListWindow_});
}

// Brings the call list into a tab from any starting point: nothing to do when the tab is there, a
// move when the list sits in the attendant pane, a new list otherwise.
void StandardView2::AddCallsTab() {
  if (tabControl_->GetTab(TabCalls)) return;
  if (callListWindow_) {
    // Moving the window keeps the list object itself, and so its state, across the change of
    // layout.
    callListWindow_->Reparent(tabControl_);
  } else {
    CallListServices calls;
    calls.localCalls = Services().localCalls;
    calls.conference = calls.localCalls ? calls.localCalls->GetAdHocConfChannel().get() : nullptr;
    calls.timers = Services().timers;
    calls.ctiCalls = Services().ctiCalls;
    calls.myCalls = Services().myCalls;
    if (mdl::IUserAccount* account = Services().account) {
      // Each request gets a search object of its own, owned by the one who asked.
      calls.makeContactSearch = [account] { return std::make_unique<mdl::ContactNumberSearch>(*account); };
    }
    if (mdl::ISettingsManager* settings = Services().settings) {
      calls.callControlEnabled = [settings] { return settings::IsCallControlEnabled(*settings); };
    }
    UseServerFeatures(calls, Services().account);
    callListWindow_ = new CallListWindow(this, calls, tabControl_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                         "CallListWindow");
  }
  // The pane's sizer still lists the window after the Reparent. It has to let go of it, or it
  // would go on placing a window that is no longer in its pane.
  if (rightPane_ && callListWindow_->GetContainingSizer()) callListWindow_->GetContainingSizer()->Detach(callListWindow_);
  // Takes back the small minimum that BuildAttendantPane set for the pane.
  callListWindow_->SetMinSize(wxDefaultSize);
  tabControl_->AddTab({TabCalls, L"tab_calls", _("Calls").ToStdWstring(), callListWindow_});
}

void StandardView2::RemoveCallsTab() {
  // Does nothing when the list is in the attendant pane, as there is no Calls tab then. From here
  // on GetFocusedCall and GetSelectedCall return null until AddCallsTab makes a new list.
  tabControl_->DeleteTab(TabCalls);
  // In the attendant pane the list goes with the pane.
  callListWindow_ = nullptr;
}

bool StandardView2::AttendantPageListsCalls() const {
  // A placeholder is only a text and cannot list calls, so it counts like no page at all. A real
  // page counts when it has an address, either from the view services or from the remote settings.
  if (!paWidgetPanel_ || dynamic_cast<PlaceholderPage*>(paWidgetPanel_)) return false;
  if (!viewServices_.attendantPageUrl.empty()) return true;
  const auto remote = GetCurrentRemoteSettings();
  return remote && !remote->GetRazeverIdiravuriUrl().empty();
}

void StandardView2::FollowAttendantPage() {
  if (layout_ != LayoutRazeverIdiravuri) return;
  const bool page = AttendantPageListsCalls();
  // Exactly one of the two should list the calls. If the page does and there is no Calls tab, both
  // sides are true; if it does not and the tab is there, both are false. In either case the window
  // is already right.
  if (page == !tabControl_->GetTab(TabCalls)) return;
  BLOG_INFO(brisol::log_channel::gui) << (page ? L"The attendant page lists the calls" : L"The calls have their own tab");
  // Read before the tabs change, because removing the Calls tab would change the answer.
  const int shown = tabControl_->GetSelectedTabId();
  if (page) {
    RemoveCallsTab();
    if (shown == TabCalls) tabControl_->SelectTab(HomeTabId(), true);
    return;
  }
  AddCallsTab();
  // During a call the user is taken to the calls. Otherwise the selection moves only when it stood
  // on the attendant tab, so a user reading another tab is not disturbed.
  if (callActive_) {
    ShowCalls();
  } else if (shown == TabRazeverIdiravuri) {
    tabControl_->SelectTab(HomeTabId(), true);
  }
}

void StandardView2::AddLogTab() {
  if (logPanel_) return;
  // The kind of log is decided once: logPanel_ is not replaced later, so a change of the setting
  // has no effect on a window that already has its log.
  const bool history = settings::IsLogApi2Enabled(*Services().settings, false);
  BLOG_INFO(brisol::log_channel::gui) << L"Log tab: " << (history ? L"communication history" : L"call log");
  if (history) {
    // Set only for the communication history. ShowMissedCalls, DoShowInbox and Search take a null
    // here to mean the plain call log.
    commHistoryPanel_ = new CommHistoryPanel(tabControl_, MakeHistoryServices());
    logPanel_ = commHistoryPanel_;
  } else {
    logPanel_ = new EventLogPanel(tabControl_, nullptr, MakeHistoryServices());
  }
  logTab_ = tabControl_->AddTab({TabLog, L"tab_calllog", _("Log").ToStdWstring(), logPanel_});
}

void StandardView2::AddVoicemailTab() {
  if (voicemailPanel_) return;
  voicemailPanel_ = new VoicemailPanel(tabControl_, MakeHistoryServices());
  voicemailTab_ = tabControl_->AddTab({TabVoicemail, L"tab_voicemail", _("Voicemail").ToStdWstring(), voicemailPanel_});
}

void StandardView2::AddAttendantTab() {
  if (tabControl_->GetTab(TabRazeverIdiravuri)) return;
  paWidgetPanel_ = MakeWebPage(GetCurrentRemoteSettings()->GetRazeverIdiravuriUrl(), "PAWidgetPanel",
                               WebPageRequest::Attendant, TabRazeverIdiravuri);
  tabControl_->AddTab({TabRazeverIdiravuri, L"tab_pa", L"Razever Idiravuri", paWidgetPanel_});
}

// Builds a separate set for each panel. isAttendantView is asked when needed, because the Log and
// Voicemail panels stay through changes of layout.
HistoryServices StandardView2::MakeHistoryServices() {
  HistoryServices services = HistoryServicesFor(Services(), this);
  services.clearDialText = [this] { ClearDialText(); };
  services.isAttendantView = [this] { return IsAttendantLayout(); };
  return services;
}

// Does not return null: with no factory, or one that gives no page, a placeholder takes the tab.
// Code that wants to run scripts therefore tests the page's type and not just the pointer.
wxWindow* StandardView2::MakeWebPage(const std::wstring& address, const wxString& name, WebPageRequest::Kind kind,
                                     int tabId) {
  if (viewServices_.createWebPage) {
    WebPageRequest request;
    request.parent = tabControl_;
    request.address = address;
    request.kind = kind;
    // Only these two kinds take their tab title from the page. The attendant and collaboration
    // tabs keep the fixed title they are added with.
    if (kind == WebPageRequest::Widget || kind == WebPageRequest::Reseller) {
      // Captures the tab's id and not the tab, because the page is made before its tab is. A title
      // that comes too early, or after the tab is gone, finds no tab and is ignored by
      // OnTabTitleChanged.
      request.onTitle = [this, tabId](const std::wstring& title) {
        if (tabControl_) OnTabTitleChanged(tabControl_->GetTab(tabId), title);
      };
    }
    if (wxWindow* page = viewServices_.createWebPage(request)) return page;
  }
  return new PlaceholderPage(tabControl_, _("Web pages are not shown by this version yet."), name);
}

void StandardView2::OnMWIUpdated() {
  BLOG_DEBUG(eventhandler) << L"Handle MWI Updated";
  if (liveAidHandler_) liveAidHandler_->OnMWIUpdated();
  UpdateMessageBadges();
}

void StandardView2::UpdateMessageBadges() {
  // Once for every message-summary NOTIFY: a storm of them is summarised.
  if (logTab_) {
    // Without a source the counts are a default MessageCounts. The badge shows only the new
    // messages; the old count goes to the log alone.
    const MessageCounts counts = viewServices_.missedCalls ? viewServices_.missedCalls() : MessageCounts();
    BLOG_DEBUG_PER_MESSAGE(eventhandler) << L"Missed calls count badge updated : old count :" << counts.oldCount
                             << L", new count : " << counts.newCount;
    logTab_->SetBadge(counts.newCount);
  }
  if (voicemailTab_) {
    const MessageCounts counts = viewServices_.voicemails ? viewServices_.voicemails() : MessageCounts();
    BLOG_DEBUG_PER_MESSAGE(eventhandler) << L"Voicemail count badge updated : old count :" << counts.oldCount
                             << L", new count : " << counts.newCount;
    voicemailTab_->SetBadge(counts.newCount);
  }
}

void StandardView2::GetWidgetTabLook(const std::wstring& address, std::wstring& image, std::wstring& title) const {
  struct Look {
    const wchar_t* part;
    const wchar_t* image;
  };
  // Each entry is looked for anywhere in the address, and the first hit wins. An address
  // containing "queuestats/main?type=agents" gets the image tab_agentstat and the title
  // "Loading...".
  static const Look kLooks[] = {
      {L"queuestats/main?type=queues", L"tab_groupstat"},
      {L"queuestats/main?type=agents", L"tab_agentstat"},
      {L"groupscalllog/groupscalllog", L"tab_grouplog"},
  };
  for (const Look& look : kLooks) {
    if (address.find(look.part) != std::wstring::npos) {
      image = look.image;
      title = _("Loading...").ToStdWstring();
      return;
    }
  }
  // Comes after the table, so an address that matches both takes its look from the table.
  if (StartsWith(address, viewServices_.attendantPageUrl)) {
    image = L"tab_pa";
    title = _("Loading...").ToStdWstring();
    return;
  }
  image = L"tab_generic";
  // No title is known for other pages; the tab stays without one until its page reports it.
  title.clear();
}

void StandardView2::CreateWidget(const std::wstring& address) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Create widget with url: " << WithoutQuery(address);
  // The id is taken before the page is made, as the page's title callback needs it. The counter
  // only goes up, so a late title from a removed page cannot reach a newer tab.
  const int id = nextTabId_++;
  wxWindow* page = MakeWebPage(address, "WidgetPanel", WebPageRequest::Widget, id);
  std::wstring image;
  std::wstring title;
  GetWidgetTabLook(address, image, title);
  // Only a tab that was really added is recorded. ReinitWidgetsFromRemoteSettings compares the
  // number of ids with the number of widgets, so one that failed is tried again at the next
  // update.
  if (tabControl_->AddTab({id, image, title, page})) widgetTabIds_.push_back(id);
}

void StandardView2::CreateResellerWebpageTab(const std::wstring& address) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Create reseller webpage widget";
  const int id = nextTabId_++;
  wxWindow* page = MakeWebPage(address, "ResellerWebPageWidgetPanel", WebPageRequest::Reseller, id);
  // The id is kept only on success; otherwise it stays -1, the mark for "no reseller tab".
  if (tabControl_->AddTab({id, L"tab_announcement", _("Loading...").ToStdWstring(), page})) resellerTabId_ = id;
}

void StandardView2::RemoveResellerWebpageTab() {
  if (!tabControl_ || resellerTabId_ == -1) return;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Remove reseller webpage widget";
  // The user is moved off the page before it is deleted, but only if it is the one shown.
  if (tabControl_->GetSelectedTabId() == resellerTabId_) tabControl_->SelectTab(HomeTabId(), true);
  tabControl_->DeleteTab(resellerTabId_);
  resellerTabId_ = -1;
}

void StandardView2::OnTabTitleChanged(IKwendTab* tab, const std::wstring& title) {
  if (!tab) return;
  BLOG_DEBUG(eventhandler) << (tab->GetId() == resellerTabId_ ? L"Handle reseller webpage title change"
                                                              : L"Handle Widget title change");
  // A browser reports the address while it loads: never a title.
  if (StartsWith(title, L"https://") || StartsWith(title, L"http://") || title == L"about:blank") return;
  tab->SetTitle(title);
}

// Brings the server's tabs into line with the new settings, touching only what differs so that
// loaded pages are not lost without need. `before` may be an empty set, as in Construct.
void StandardView2::ReinitWidgetsFromRemoteSettings(const mdl::IRemoteSettings& now,
                                                    const mdl::IRemoteSettings& before) {
  BLOG_DEBUG(eventhandler) << L"Reinit Widgets from RemoteSettings";
  // Holds back drawing until the method returns, so that the user does not see tabs go and come
  // one by one.
  wxWindowUpdateLocker freeze(this);
  if (!now.IsRudoveCollaborationEnabled()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Delete Rudove widget (if it exists)";
    if (tabControl_->GetSelectedTabId() == TabRudove) tabControl_->SelectTab(HomeTabId(), true);
    tabControl_->DeleteTab(TabRudove);
    rudoveWidgetPanel_ = nullptr;
  } else if (rudoveWidgetPanel_) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Check if Rudove is alive";
    // A page that is there is kept with its contents and only checked, not made again.
    if (viewServices_.checkCollaborationAlive) viewServices_.checkCollaborationAlive(rudoveWidgetPanel_);
  } else {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Create Rudove widget";
    rudoveWidgetPanel_ = MakeWebPage(L"", "RudoveWidgetPanel", WebPageRequest::Collaboration, TabRudove);
    IKwendTab* tab = tabControl_->AddTab({TabRudove, L"tab_rudove", _("Rudove").ToStdWstring(), rudoveWidgetPanel_});
    // The page and its signal go with the tab, so the tab outlives every call.
    if (tab && viewServices_.followUnreadChats) {
      viewServices_.followUnreadChats(rudoveWidgetPanel_, [tab](unsigned int count) {
        BLOG_INFO(eventhandler) << L"Handle RudoveWidgetQueryCallback. Unread chats: " << count;
        tab->SetBadge(count);
      });
    }
  }

  const mdl::IRemoteSettings::Widgets widgets = now.GetWidgets();
  // The count matters as well as the list. After RemoveServerTabs the settings may still name the
  // same three widgets while no ids are left; 0 is not 3, so the tabs are made again.
  if (widgets != before.GetWidgets() || widgetTabIds_.size() != widgets.size()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Recreate all widgets";
    // Any of the widget tabs could be the one shown, so the selection goes to the home tab before
    // they are deleted.
    tabControl_->SelectTab(HomeTabId(), true);
    for (int id : widgetTabIds_) tabControl_->DeleteTab(id);
    widgetTabIds_.clear();
    // Removed together with the widgets so that the block below adds it again after them, which
    // keeps its place behind the new tabs.
    RemoveResellerWebpageTab();
    for (const std::wstring& address : widgets) CreateWidget(address);
  }
  // The id -1 covers a tab taken away while the address stayed the same, by the lines above or by
  // RemoveServerTabs.
  if (now.GetResellerWebPageUrl() != before.GetResellerWebPageUrl() || resellerTabId_ == -1) {
    RemoveResellerWebpageTab();
    if (!now.GetResellerWebPageUrl().empty()) CreateResellerWebpageTab(now.GetResellerWebPageUrl());
  }
  if (layout_ == LayoutRazeverIdiravuri && now.GetRazeverIdiravuriUrl() != before.GetRazeverIdiravuriUrl()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Reload Razever Idiravuri as URL has changed";
    if (paWidgetPanel_ && viewServices_.reloadAttendantPage) viewServices_.reloadAttendantPage(paWidgetPanel_);
  }
  // The address decides whether the page lists the calls, so the Calls tab is added or removed to
  // match the new settings.
  FollowAttendantPage();
  Layout();
  Refresh();
}

void StandardView2::OnShowStream(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Show Stream";
  event.Skip();
  // The cast gives null both when there is no page and when the tab holds a placeholder, so one
  // test covers both.
  auto* page = dynamic_cast<IWidgetPage*>(rudoveWidgetPanel_);
  if (!page) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"OnShowStream called when we dont have the widget";
    return;
  }
  tabControl_->SelectTab(TabRudove, true);
  // The binder id is outside text: a string literal it cannot leave.
  page->RunScript(L"startTimelineUsingService(" + pagescripts::JsonString(event.GetString().ToStdWstring()) + L");");
}

void StandardView2::RunRudoveScript(const std::wstring& script) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Run specific script on Rudove tab\r\n" << script;
  auto* page = dynamic_cast<IWidgetPage*>(rudoveWidgetPanel_);
  if (!page) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"RunRudoveScript called when we dont have the widget";
    return;
  }
  // Runs the script behind whatever tab is shown. ShowMoxtraRudove is the one that also brings the
  // tab forward.
  if (!script.empty()) page->RunScript(script);
}

void StandardView2::ShowMoxtraRudove(const std::wstring& script) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Rudove tab with specific script\r\n" << script;
  auto* page = dynamic_cast<IWidgetPage*>(rudoveWidgetPanel_);
  if (!page) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"ShowMoxtraRudove called when we dont have the widget";
    return;
  }
  // An empty script is a plain request to see the tab: nothing is run, and the tab still comes
  // forward.
  if (!script.empty()) page->RunScript(script);
  tabControl_->SelectTab(TabRudove, true);
  Layout();
}

bool StandardView2::ShowMoxtraCollaboration(mdl::ListContact& contact) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show contact in Rudove tab";
  auto* page = dynamic_cast<IWidgetPage*>(rudoveWidgetPanel_);
  if (!page) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"ShowMoxtraCollaboration called when we dont have the widget";
    // Tells the caller that the contact was not shown; no tab has been changed by then.
    return false;
  }
  page->RunScript(BinderScriptFor(contact, &moxtraDetails_));
  tabControl_->SelectTab(TabRudove, true);
  Layout();
  return true;
}

void StandardView2::DoHandleUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  // An event without content is treated as an unknown network state, which removes the server's
  // tabs below.
  const int kind = event ? event->kind : mdl::UserAccountEvent::NetworkStateUnknown;
  BLOG_DEBUG(eventhandler) << L"Handle Account event: " << kind;
  const int reason = event && event->info ? event->info->signOutReason : 0;
  // The reason decides whether the tabs go. Signing out removes them for reason 4 only, and having
  // signed out for 2, 3 or 4. With another reason, such as 0 when the event carries no info, they
  // stay.
  const bool cleanUp = (kind == mdl::UserAccountEvent::SigningOut && reason == 4) ||
                       (kind == mdl::UserAccountEvent::SignedOut && (reason == 2 || reason == 3 || reason == 4)) ||
                       kind == mdl::UserAccountEvent::NetworkStateUnknown;
  if (cleanUp) RemoveServerTabs();
  // After a new sign-in the attendant page is loaded again, if it is part of the current layout.
  if (kind == mdl::UserAccountEvent::SignedIn && layout_ == LayoutRazeverIdiravuri && paWidgetPanel_ &&
      viewServices_.reloadAttendantPage) {
    viewServices_.reloadAttendantPage(paWidgetPanel_);
  }
}

void StandardView2::RemoveServerTabs() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Delete widgets and Rudove tabs";
  tabControl_->SelectTab(HomeTabId(), true);
  tabControl_->DeleteTab(TabRudove);
  rudoveWidgetPanel_ = nullptr;
  for (int id : widgetTabIds_) tabControl_->DeleteTab(id);
  // The empty list is what makes ReinitWidgetsFromRemoteSettings build the widgets again later,
  // even with unchanged settings.
  widgetTabIds_.clear();
  RemoveResellerWebpageTab();
}

// ---------------------------------------------------------------------------
// Events and requests

void StandardView2::OnUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  BLOG_DEBUG(eventhandler) << L"Handle User Account event";
  AbstractView::OnUserAccountEvent(event);
  // Comes after the base class's handling, so the call entries end up greyed in this layout in any
  // case.
  if (IsRazeverIdiravuriLayout()) EnableCallMenuItems(false);
  // Account events can arrive before Construct has made the tabs.
  if (tabControl_) DoHandleUserAccountEvent(event);
  ShowUser();
}

void StandardView2::OnRemoteSettingsUpdated(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before) {
  BLOG_DEBUG(eventhandler) << L"Handle remote settings updated";
  AbstractView::OnRemoteSettingsUpdated(now, before);
  // Settings that arrive before the tabs exist are not lost: Construct applies the current ones
  // itself.
  if (tabControl_) ReinitWidgetsFromRemoteSettings(now, before);
}

void StandardView2::OnTabChanged(wxCommandEvent& event) {
  BLOG_INFO(eventhandler) << L"New selected tab: " << tabControl_->GetSelectedTabId();
  // A list the search left filtered shows what the field now holds.
  const int shown = tabControl_->GetSelectedTabId();
  // Restricted to these two tabs on purpose. On another tab Search would look through the contacts
  // and, with text in the field, select the Contacts tab, so the user could not stay on the tab
  // just chosen.
  if ((shown == TabLog || shown == TabVoicemail) && dialControlPanel_ && dialControlPanel_->GetTextField()) {
    Search(dialControlPanel_->GetTextField()->GetValue().ToStdWstring());
  }
  // The tab bar has laid the page out: nothing else in the window changes
  // with the tab. Laying out the whole window again cost a placed call some
  // 20 ms before its INVITE (its Calls tab comes forward first).
  event.Skip();
}

void StandardView2::OnDial(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Dial";
  // On the Contacts tab a text that is no number calls the only contact
  // its search left; a number (the typed entry) is called as typed.
  const std::wstring text = event.GetString().ToStdWstring();
  mdl::IUserAccount* account = Services().account;
  mdl::IContactListManager* contacts = account ? account->GetContactListManager() : nullptr;
  // A direct entry means that the typed text itself stands as a contact, so it is dialled as typed
  // and the search's matches are passed over.
  const bool typedEntry = contacts && contacts->GetDirectEntryContact();
  const bool onContacts = contactListWindow_ && tabControl_->GetSelectedTabId() == TabContacts && !typedEntry;
  // Three outcomes, in this order: the single match is called, several matches ask the user to
  // choose, and otherwise the text is dialled as an address. The field is cleared only after a
  // successful call, so a refused text can be corrected.
  if (onContacts && contactListWindow_->DialFromSearch()) {
    dialControlPanel_->ClearText();
  } else if (onContacts && contactListWindow_->IsSearchAmbiguous(text)) {
    // A name several contacts answer to is nobody's address: the user
    // picks the one meant, and the text stays for it.
    BLOG_INFO(eventhandler) << L"Dial: several contacts match " << text;
    ShowStatus(_("Several contacts match. Choose one in the list.").ToStdWstring());
  } else if (Dial(text)) {
    dialControlPanel_->ClearText();
  }
  event.Skip();
}

void StandardView2::OnStartSearch(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle starting Search";
  Search(event.GetString().ToStdWstring());
  event.Skip();
}

void StandardView2::Search(const std::wstring& text) {
  // The tab shown is what the user searches: its own rows on the Log and
  // Voicemail tabs, the contacts everywhere else.
  const int shown = tabControl_ ? tabControl_->GetSelectedTabId() : TabContacts;
  // Only one of the two kinds of log exists. The plain one takes the text as a whole, the
  // communication history takes it split into words.
  if (shown == TabLog && logPanel_) {
    if (auto* events = dynamic_cast<EventLogPanel*>(logPanel_)) {
      events->OnSearch(text);
    } else if (commHistoryPanel_ && commHistoryPanel_->GetListWindow()) {
      commHistoryPanel_->GetListWindow()->Search(history::SplitWords(text));
    }
    return;
  }
  if (shown == TabVoicemail && voicemailPanel_) {
    voicemailPanel_->OnSearch(text);
    return;
  }
  mdl::IUserAccount* account = Services().account;
  if (mdl::IContactListManager* contacts = account ? account->GetContactListManager() : nullptr) {
    contacts->Search(text);
    // The matches are shown where the contacts are: typed over the Calls
    // tab or a page, they would be found and never seen. The keyboard stays
    // in the dial field, and what it holds unselected (focusing it again
    // would select it, and the next key typed would replace it). An
    // emptied field leaves the tab where it is: it is emptied after every
    // dial, with the call's row shown.
    if (!text.empty() && shown != TabContacts && layout_ != LayoutRazeverIdiravuri) {
      tabControl_->SelectTab(TabContacts, false);
      Layout();
    }
  }
}

void StandardView2::OnTextKeyDown() {
  BLOG_DEBUG(eventhandler) << L"TextKeyDown in StandardView2";
  // On the Log and Voicemail tabs the arrow goes into their list.
  if (OnDialFieldKeyDown()) return;
  // The search's results show in the contact list.
  tabControl_->SelectTab(HomeTabId(), true);
  FocusContactListItem();
  Layout();
}

void StandardView2::OnLocalCallCreated(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  BLOG_DEBUG(eventhandler) << L"Handle Call Created " << (channel ? channel->GetId() : std::wstring());
  // The direction is passed along, but HandleCallCreated does not use it: incoming and outgoing
  // calls bring the calls forward alike.
  HandleCallCreated(channel && !channel->IsIncoming());
}

void StandardView2::OnLocalCallTerminated(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  const std::wstring id = channel ? channel->GetId() : std::wstring();
  BLOG_DEBUG(eventhandler) << L"Handle Call Termintated " << id;
  // The channel is tested first because a call that no longer exists locks to null, and a null
  // channel would compare equal to that.
  if (channel && channel == callRequestCall_.lock()) EndCallRequest();
  HandleCallRemoved();
  BLOG_DEBUG(eventhandler) << L"Done with channel " << id;
}

void StandardView2::HandleCallCreated(bool) {
  // Only the first call of a run records the tab. By the time a second one comes, the Calls tab is
  // usually in front, and recording it would lose the place to return to.
  if (!callActive_) {
    callActive_ = true;
    const int selected = tabControl_->GetSelectedTabId();
    // From the Log tab the value is TabLog. When the calls were already shown, or nothing was
    // selected (-1), the home tab is taken instead.
    tabBeforeCall_ = selected == TabCalls || selected == -1 ? HomeTabId() : selected;
    BLOG_INFO(eventhandler) << L"Tab selected before call was " << tabBeforeCall_;
  }
  ShowCalls();
}

std::size_t StandardView2::CountCalls() const {
  // The managers have let a call go before they report it.
  std::size_t count = Services().localCalls ? Services().localCalls->GetChannelCount() : 0;
  const auto remote = GetCurrentRemoteSettings();
  // Calls reported by the server count only if the remote settings allow it, a manager exists and
  // call control is enabled. A negative count is taken as 0, so one local call and a count of -1
  // give 1.
  if (remote && remote->IsCtiv5Enabled() && Services().ctiCalls && settings::IsCallControlEnabled(*Services().settings))
    count += static_cast<std::size_t>(std::max(0, Services().ctiCalls->GetCTICallsCount()));
  return count;
}

void StandardView2::HandleCallRemoved() {
  // Nothing changes while a call is left, so ending one of two calls keeps the calls in front.
  if (CountCalls() != 0) return;
  BLOG_INFO(eventhandler) << L"No more calls";
  callActive_ = false;
  // A user who has gone to another tab during the call is left there; only the Calls tab gives way
  // to the earlier one.
  if (tabControl_->GetSelectedTabId() == TabCalls) {
    BLOG_INFO(eventhandler) << L"Select previous selected tab";
    tabControl_->SelectTab(tabBeforeCall_, true);
  }
  // The end of the calls is rare and what a report of a call is about:
  // wanted on disk at once.
  brisol::Logging::Instance()->FlushLogFiles();
}

void StandardView2::OnTransferProgress() {
  BLOG_DEBUG(eventhandler) << L"Handle Transfer progress";
  tabControl_->SelectTab(TabCalls, true);
}

// Brings the calls forward where the current layout keeps them: in the Calls tab, on the attendant
// page or in the pane beside the tabs.
void StandardView2::ShowCalls() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Calls";
  if (layout_ == LayoutRazeverIdiravuri && tabControl_->GetTab(TabCalls)) {
    tabControl_->SelectTab(TabCalls, true);
  } else if (layout_ == LayoutRazeverIdiravuri) {
    tabControl_->SelectTab(TabRazeverIdiravuri, false);
    // The page takes the keyboard only if the setting is 1, which is also its default, or the
    // program is already the active one.
    const bool focus = Services().settings->GetInt(L"/general/popup-incoming-call", 1) == 1 || wxTheApp->IsActive();
    if (focus && paWidgetPanel_) paWidgetPanel_->SetFocus();
  } else if (layout_ == LayoutAttendant) {
    // The list is visible beside the tabs here, so it only gets the focus and the selected tab
    // stays.
    if (callListWindow_) callListWindow_->SetFocus();
  } else {
    tabControl_->SelectTab(TabCalls, true);
  }
  Layout();
  AbstractView::ShowCalls();
}

void StandardView2::ShowContacts(bool setFocus) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Contacts";
  // This layout has no Contacts tab, so the request shows the calls instead.
  if (layout_ == LayoutRazeverIdiravuri) {
    ShowCalls();
    return;
  }
  tabControl_->SelectTab(TabContacts, setFocus);
  Layout();
  AbstractView::ShowContacts(setFocus);
}

void StandardView2::ShowLog() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Call Log";
  tabControl_->SelectTab(TabLog, true);
  Layout();
  AbstractView::ShowLog();
}

void StandardView2::ShowMissedCalls() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Missed Calls";
  tabControl_->SelectTab(TabLog, true);
  // With the plain call log there is no filter to set, and the Log tab alone is the answer.
  if (commHistoryPanel_) commHistoryPanel_->ShowMissedCalls();
  Layout();
}

void StandardView2::DoShowInbox() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Inbox";
  tabControl_->SelectTab(TabLog, true);
  if (commHistoryPanel_) commHistoryPanel_->ShowInbox();
  Layout();
}

void StandardView2::DoShowVoicemail() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Voicemail";
  tabControl_->SelectTab(TabVoicemail, true);
  Layout();
}

boost::shared_ptr<mdl::ILocalCallChannel> StandardView2::GetFocusedCall() const {
  // There is no list while the attendant page lists the calls, and then the result is null, as
  // with no call.
  return callListWindow_ ? callListWindow_->GetFocusedCall() : nullptr;
}

boost::shared_ptr<mdl::ILocalCallChannel> StandardView2::GetSelectedCall() const {
  return callListWindow_ ? callListWindow_->GetSelectedCall() : nullptr;
}

bool StandardView2::SelectedCallOffers(MenuCallOperation operation) const {
  return callListWindow_ && callListWindow_->SelectedRowOffers(operation);
}

namespace {

// Wraps the contact for callers that work with IContact. Null stays null and is not wrapped, so
// callers can still test for "no contact".
boost::shared_ptr<mdl::IContact> AsCallContact(const boost::shared_ptr<mdl::ListContact>& contact) {
  return contact ? boost::make_shared<mdl::IContact>(contact) : nullptr;
}

}  // namespace

boost::shared_ptr<mdl::IContact> StandardView2::GetFocusedContact() const {
  return contactListWindow_ ? AsCallContact(contactListWindow_->GetFocusedContact()) : nullptr;
}

boost::shared_ptr<mdl::IContact> StandardView2::GetSelectedContact() const {
  return contactListWindow_ ? AsCallContact(contactListWindow_->GetSelectedContact()) : nullptr;
}

void StandardView2::ClearDialText() {
  if (dialControlPanel_) dialControlPanel_->ClearText();
}

void StandardView2::SetDialText(const std::wstring& text) {
  if (dialControlPanel_) dialControlPanel_->SetText(text);
}

void StandardView2::FocusDialField() {
  // The dial field is hidden in this layout and cannot take the focus.
  if (layout_ == LayoutRazeverIdiravuri) {
    ShowCalls();
    return;
  }
  if (dialControlPanel_) dialControlPanel_->SetFocus();
}

// ---------------------------------------------------------------------------
// Dialling and the user's line

void StandardView2::Keep(const boost::signals2::connection& connection) {
  // The scoped connection disconnects when it is destroyed, so clearing the vector in the
  // destructor ends all the kept connections. It is held by pointer because it cannot be copied.
  connections_.push_back(boost::make_shared<boost::signals2::scoped_connection>(connection));
}

bool StandardView2::Dial(const std::wstring& typed) {
  std::wstring why;
  const bool placed = DialTyped(*this, Services(), viewServices_.appState, typed, why);
  // A refusal with a reason replaces the status line. With no reason, as for an empty field, the
  // line stays as it is.
  if (!why.empty()) ShowStatus(why);
  // Why the last typed call was not placed stood under the user's name
  // through the next call, which was.
  if (placed) ShowSignInState();
  return placed;
}

void StandardView2::ShowUser() {
  if (!user_) return;
  std::wstring name;
  if (IsUserSignedIn()) {
    name = GetCurrentRemoteSettings()->GetDisplayName();
    // The display name is preferred, and the stored user name stands in when it is empty. When
    // nobody is signed in the name is empty too.
    if (name.empty()) name = Services().settings->GetString(L"/server/user-name", L"");
  }
  // This runs at each account event, so logging and flushing are kept to real changes of the name.
  if (name != userName_) {
    BLOG_INFO(brisol::log_channel::gui) << (name.empty() ? L"No user shown" : L"User shown: " + name);
    // Who was signed in when is rare and wanted on disk at once.
    brisol::Logging::Instance()->FlushLogFiles();
  }
  userName_ = name;
  // Markup, not a font of its own: a font made here outlives the toolkit's
  // tear-down at exit.
  user_->SetLabelMarkup("<big><b>" + EscapeMarkup(name) + "</b></big>");
  ShowSignInState();
}

// Why the user is not signed in, and when the account tries again, is the
// live aid panel's to say: said here as well, it stood twice in the window.
void StandardView2::ShowSignInState() {
  const wxString text = IsUserSignedIn() ? _("Signed in") : _("Not signed in");
  // Both tests are needed. ShowStatus writes to the label without touching signInText_, so after a
  // refused call the kept text still says "Signed in" while the label does not, and the label has
  // to be set again.
  if (text == signInText_ && status_->GetLabel() == text) return;
  signInText_ = text;
  status_->SetLabel(text);
  GetContentPanel()->Layout();
}

// The text is temporary: the next ShowSignInState, after a placed call or an account event, puts
// the sign-in state back.
void StandardView2::ShowStatus(const std::wstring& text) {
  status_->SetLabel(text);
  GetContentPanel()->Layout();
}

void StandardView2::ShowCallRequest(const std::wstring& uri) {
  // A new number makes an end that is still queued for an earlier call void, so it cannot hide the
  // line being shown now.
  ++callRequestFollowed_;
  callRequestCall_.reset();
  callRequestState_.reset();
  callRequestEnded_.reset();
  callRequest_->SetLabel(_("Call request: ") + uri);
  callRequest_->Show();
  GetContentPanel()->Layout();
}

void StandardView2::FollowCallRequest(const boost::shared_ptr<mdl::ILocalCallChannel>& call) {
  // A call that has ended already takes the line with it at once.
  if (!call || call->GetState() == mdl::ILocalCallChannel::StateTerminated) {
    EndCallRequest();
    return;
  }
  // Held weakly, so the line does not keep an ended call alive.
  callRequestCall_ = call;
  // Not inside the call's own signal, which the line's end disconnects; and
  // only while the line still follows that call (a call placed on the desk
  // phone hands the line on to the call the server reports, and its first
  // channel ends then).
  const unsigned followed = ++callRequestFollowed_;
  // The number is captured by value. If this call got 5 and a new request has since made it 6, the
  // queued function finds 5 unequal to 6 and leaves the line alone.
  const auto end = [this, followed] {
    CallAfter([this, followed] {
      if (followed == callRequestFollowed_) EndCallRequest();
    });
  };
  // A failed call ends the line as well as a terminated one, and a report without a channel counts
  // as terminated. Assigning the member replaces the connection to the call followed before.
  callRequestState_ = call->ConnectOnStateChanged([end](const mdl::ILocalCallChannel::Ptr& changed) {
    const int state = changed ? changed->GetState() : mdl::ILocalCallChannel::StateTerminated;
    if (state == mdl::ILocalCallChannel::StateTerminated || state == mdl::ILocalCallChannel::StateFailed) end();
  });
  // Both signals may report the same end. That does no harm, as EndCallRequest finds the line
  // hidden the second time and returns.
  callRequestEnded_ = call->ConnectOnTerminated([end](mdl::ICallControl&, int, int) { end(); });
}

// The first test covers a window on which Construct has not run.
bool StandardView2::IsCallRequestShown() const { return callRequest_ && callRequest_->IsShown(); }

void StandardView2::EndCallRequest() {
  // The call is let go even when the line is already hidden, so no signal of it is still followed
  // after this.
  callRequestCall_.reset();
  callRequestState_.reset();
  callRequestEnded_.reset();
  if (!callRequest_->IsShown()) return;
  BLOG_INFO(brisol::log_channel::gui) << L"The call request line goes";
  callRequest_->Hide();
  GetContentPanel()->Layout();
}

}  // namespace gui
