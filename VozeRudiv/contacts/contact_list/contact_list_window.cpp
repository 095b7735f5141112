#include "contacts/contact_list/contact_list_window.h"

#include <algorithm>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <wx/intl.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/timer_source.h"
#include "contacts/calendar_popup/calendar_popup.h"
#include "contacts/contact_list/contact_dialling.h"
#include "contacts/contact_list/contact_list_item.h"
#include "contacts/contact_list/contact_list_operations.h"
#include "contacts/contact_list/contact_list_rules.h"
#include "contacts/contact_list/contacts_separator_item.h"
#include "engine/account/iuser_account.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/exchange/exchange_calendar_request.h"
#include "engine/iapp_state_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/subscription/presentity.h"
#include "ui/base/imain_view.h"
#include "ui/presence_look/activity_menu.h"

namespace gui {

using brisol::log_channel::eventhandler;
namespace rules = contact_rules;

namespace {

// Row kinds of the virtual list: contacts share one pool of windows,
// headings another.
constexpr int kContactKind = 0;
constexpr int kHeadingKind = 1;

}  // namespace

ContactListWindow::ContactListWindow(wxWindow* parent, ContactListServices services, wxWindowID id,
                                     const wxString& name)
    : VirtualListWindow(parent, *this, id, wxDefaultPosition, wxDefaultSize, 0, name), services_(std::move(services)) {
  SetBackgroundColour(*wxWHITE);
  SetZebraMode(true);
  ContactListOperations::Services operations;
  operations.account = services_.account;
  operations.contacts = services_.account ? services_.account->GetContactManager() : nullptr;
  operations.settings = services_.settings;
  operations.remoteSettings = services_.remoteSettings;
  if (services_.editContact) {
    operations.editContact = [edit = services_.editContact](const boost::shared_ptr<mdl::ListContact>& contact) {
      edit(contact);
    };
  }
  operations.openPage = services_.openContactPage;
  operations.parent = this;
  operations_ = std::make_unique<ContactListOperations>(std::move(operations));
  server_.caption = rules::ServerHeadingCaption(L"");
  local_.caption = rules::LocalHeadingCaption(L"");
  for (const Key key : {kServerHeadingKey, kLocalHeadingKey}) {
    Heading& heading = key == kServerHeadingKey ? server_ : local_;
    heading.progress = std::make_unique<SearchProgress>(
        Timers(),
        [this, key, &heading] {
          heading.searching = true;
          RefreshRow(key);
        },
        [this, key, &heading](const std::wstring& query) {
          heading.searching = false;
          heading.message = rules::NoResultText(query);
          RefreshRow(key);
        });
  }
  if (mdl::IContactListManager* contacts = services_.contacts) {
    highlight_ = contacts->GetHighlight();
    Keep(contacts->ConnectOnHighlightSettingChanged([this](const auto&, bool on) {
      BLOG_DEBUG(eventhandler) << L"Handle Highlit Settings changed: " << on;
      highlight_ = on;
      RefreshVisibleRows();
    }));
    Keep(contacts->ConnectOnRemoteContactsChanged([this](const auto&, const auto&) { OnRemoteContactsChanged(); }));
    Keep(contacts->ConnectOnRemoteContactsRemoved([this](long) { OnRemoteContactsChanged(); }));
    Keep(contacts->ConnectOnRemoteContactSearchStarted([this](const std::wstring& q) { OnServerSearchStarted(q); }));
    Keep(contacts->ConnectOnRemoteContactSearchFailed([this](const std::wstring& q) { OnServerSearchFailed(q); }));
    Keep(contacts->ConnectOnLocalContactSearchStarted([this](const std::wstring& q) { OnLocalSearchStarted(q); }));
    Keep(contacts->ConnectOnLocalContactsAdded([this](const auto&, unsigned) { OnLocalContactsChanged(); }));
    Keep(contacts->ConnectOnLocalContactsTerminated([this](const auto&) { OnLocalContactsChanged(); }));
    Keep(contacts->ConnectOnLocalContactListUpdated(
        [this](const auto&, unsigned, const auto&) { OnLocalContactsChanged(); }));
    Keep(contacts->ConnectOnLocalSearchFailed([](const std::wstring&, const std::wstring& message, int code) {
      BLOG_DEBUG(eventhandler) << L"Handle Local Search Failed: " << message << L" (" << code << L")";
    }));
    Keep(contacts->ConnectOnDirectEntryAdded([this](const auto& entry) { OnDirectEntryAdded(entry); }));
    Keep(contacts->ConnectOnDirectEntryRemoved([this](const auto&) { OnDirectEntryRemoved(); }));
    if (auto entry = contacts->GetDirectEntryContact()) OnDirectEntryAdded(entry);
    OnLocalContactsChanged();
    OnRemoteContactsChanged();
  }
  if (services_.account) {
    // Signed in or out, the heading's text follows (the contacts may not
    // change with it: a user without a list has none either way).
    Keep(services_.account->ConnectOnEvent([this](const mdl::UserAccountEventPtr&) { OnRemoteContactsChanged(); }));
  }
  if (mdl::IAppStateManager* state = services_.appState) {
    Keep(state->ConnectOnTransferStart([this] { OnTransferStateChanged(); }));
    Keep(state->ConnectOnTransferFinished([this] { OnTransferStateChanged(); }));
  }
  if (services_.settings) {
    for (const wchar_t* key : {L"/advanced-call-options/answer-place-type", L"/advanced-call-options/device-info-device-id"}) {
      Keep(services_.settings->ConnectOnChanged(key, [this] { UpdateCallDevice(); }));
    }
  }
  if (services_.ctiDevices) Keep(services_.ctiDevices->ConnectOnDeviceInfoUpdated([this] { UpdateCallDevice(); }));
  if (services_.remoteSettingsManager) {
    Keep(services_.remoteSettingsManager->ConnectSettingsChanged(
        [this](const mdl::IRemoteSettings& now, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction*) {
          BLOG_DEBUG(eventhandler) << L"Handle Remote Settings updated";
          // The device look with the new document (the services' getter may
          // still answer the one it replaces); the rows in view take it and
          // the headings' SMS button.
          UpdateCallDevice(now.IsCtiv5Enabled());
          RefreshVisibleRows();
        }));
  }
  if (services_.settings) {
    // The rows read the layout when bound: every height changes.
    Keep(services_.settings->ConnectOnChanged(L"/general/compact-contact-list", [this] {
      BLOG_DEBUG(eventhandler) << L"Handle Compact mode changed";
      RemeasureRows();
    }));
  }
  // The messages about a call are offered while the user has a call and
  // answers an attendant queue: the rows in view follow both.
  if (services_.localCalls) {
    Keep(services_.localCalls->ConnectOnChannelAdded([this](const auto&) { RefreshVisibleRows(); }));
    Keep(services_.localCalls->ConnectOnChannelRemoved([this](const auto&) { RefreshVisibleRows(); }));
  }
  if (services_.queues) Keep(services_.queues->ConnectOnQueuesChanged([this] { RefreshVisibleRows(); }));
  if (services_.myCalls) {
    Keep(services_.myCalls->ConnectRemoteCallCreated([this](const auto&) { RefreshVisibleRows(); }));
    Keep(services_.myCalls->ConnectRemoteCallTerminated([this](const auto&) { RefreshVisibleRows(); }));
  }
  callDevice_ = LookOfCallDevice(services_.settings, false, nullptr);
  UpdateCallDevice();
  if (services_.mainView) {
    focusFirst_ = services_.mainView->ConnectOnFocusContactList([this] { FocusFirstContact(); });
    sendSms_ = services_.mainView->ConnectOnSendSms([this] { SendSmsToList(); });
    sendEmail_ = services_.mainView->ConnectOnSendEmail([this] { SendEmailToList(); });
    attendant_ = services_.mainView->ConnectOnMenuAttendantOperation(
        [this](const MenuAttendantOperation& operation) { OnAttendantOperation(operation); });
  }
  ApplyOrder();
  // A release on the list between its rows (the row pressed hidden, or
  // moved away from under the pointer) still ends the row's press.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    ForgetRowPress();
    event.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    RowReleased();
    event.Skip();
  });
}

ContactListWindow::~ContactListWindow() {
  // The rows' calendar pop-ups use the Exchange client, which goes first.
  for (wxWindow* child : GetChildren()) {
    if (auto* row = dynamic_cast<ContactListItem*>(child)) row->CloseCalendar();
  }
  refreshTimer_.reset();
  connections_.clear();
}

void ContactListWindow::Keep(const boost::shared_ptr<boost::signals2::scoped_connection>& connection) {
  connections_.push_back(connection);
}

const ContactRow* ContactListWindow::FindRow(Key key) const {
  const auto found = rows_.find(key);
  return found == rows_.end() ? nullptr : found->second.get();
}

std::wstring ContactListWindow::PersonOf(const mdl::ListContact& contact) {
  std::wstring id = contact.GetId();
  if (!id.empty()) return id;
  // No id from the list: only this very object is this person.
  return L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(&contact));
}

std::optional<ContactListWindow::Key> ContactListWindow::KeyOf(const mdl::ListContact& contact) const {
  const std::wstring person = PersonOf(contact);
  std::optional<Key> found;
  for (const int group : {rules::kDirectEntry, rules::kServerContact, rules::kLocalContact}) {
    const auto key = keys_.find({group, person});
    if (key == keys_.end()) continue;
    const ContactRow* row = FindRow(key->second);
    // The row showing this very object first, else its person's.
    if (row && row->contact.get() == &contact) return key->second;
    if (!found) found = key->second;
  }
  return found;
}

ContactListItem* ContactListWindow::FindContactWindow(const mdl::ListContact* contact) const {
  const std::optional<Key> key = contact ? KeyOf(*contact) : std::nullopt;
  return key ? dynamic_cast<ContactListItem*>(GetRowWindow(*key)) : nullptr;
}

ContactsSeparatorItem* ContactListWindow::FindHeadingWindow(Key key) const {
  return dynamic_cast<ContactsSeparatorItem*>(GetRowWindow(key));
}

std::vector<boost::shared_ptr<mdl::ListContact>> ContactListWindow::GetShownContacts() const {
  std::vector<boost::shared_ptr<mdl::ListContact>> shown;
  const auto& order = GetRows();
  for (std::size_t i = 0; i < order.Size(); ++i) {
    const ContactRow* row = FindRow(order.At(i).key);
    if (row && row->contact) shown.push_back(row->contact);
  }
  return shown;
}

std::wstring ContactListWindow::GetHeadingCaption(Key key) const {
  return key == kServerHeadingKey ? server_.caption : local_.caption;
}

std::wstring ContactListWindow::GetHeadingMessage(Key key) const {
  return key == kServerHeadingKey ? server_.message : local_.message;
}

bool ContactListWindow::IsHeadingSearching(Key key) const {
  return key == kServerHeadingKey ? server_.searching : local_.searching;
}

// ---------------------------------------------------------------------------
// Rows

ListItem* ContactListWindow::CreateRow(VirtualListWindow&, int kind) {
  if (kind == kHeadingKind) return new ContactsSeparatorItem(*this);
  return new ContactListItem(*this);
}

void ContactListWindow::BindRow(ListItem& window, Key key) {
  if (key == kServerHeadingKey || key == kLocalHeadingKey) {
    Heading& heading = key == kServerHeadingKey ? server_ : local_;
    heading.drawn = HeadingLook(key);
    std::function<void()> smsToGroup;
    if (CanSendSmsToGroups()) smsToGroup = [this, key] { SendSmsToGroup(key); };
    static_cast<ContactsSeparatorItem&>(window).ShowHeading(heading.caption, heading.message, heading.searching,
                                                            std::move(smsToGroup));
    return;
  }
  const ContactRow* row = FindRow(key);
  stalePresence_.erase(key);
  static_cast<ContactListItem&>(window).ShowRow(row);
}

void ContactListWindow::UnbindRow(ListItem& window, Key key) {
  if (key == kServerHeadingKey) server_.drawn.reset();
  if (key == kLocalHeadingKey) local_.drawn.reset();
  if (auto* row = dynamic_cast<ContactListItem*>(&window)) row->ShowRow(nullptr);
}

bool ContactListWindow::Adopt(const boost::shared_ptr<mdl::ListContact>& contact, int group, std::set<Key>& kept) {
  std::wstring person = PersonOf(*contact);
  auto [place, made] = keys_.try_emplace({group, person}, nextKey_);
  if (made) ++nextKey_;
  const Key key = place->second;
  kept.insert(key);
  auto& slot = rows_[key];
  const bool fresh = !slot;
  if (slot && slot->contact == contact) return false;
  if (fresh) {
    slot = std::make_unique<ContactRow>();
    slot->group = group;
    slot->person = std::move(person);
  }
  // The same person sent again as a new object (a new full state of the
  // list, its subscription made again): the row takes the new object and
  // its signals; the old object's signals go with their connections.
  slot->contact = contact;
  slot->sortName = wxGetTranslation(contact->GetDisplayName()).ToStdWstring();
  slot->connections.clear();
  // The row is found again by its key: a signal for a contact that went
  // finds nothing.
  slot->connections.push_back(contact->ConnectOnChanged([this, key] { OnContactChanged(key); }));
  slot->connections.push_back(contact->ConnectOnDialogsChanged([this, key] { OnPresenceChanged(key); }));
  if (const auto presentity = contact->GetPresentity()) {
    slot->connections.push_back(presentity->ConnectOnChanged([this, key] { OnPresenceChanged(key); }));
  }
  // Its window shows the new object's fields (the card keeps its windows
  // where they read the same).
  if (!fresh) RefreshRow(key);
  return fresh;
}

std::size_t ContactListWindow::DropRowsNotIn(int group, const std::set<Key>& kept) {
  std::size_t dropped = 0;
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->second->group == group && !kept.count(it->first)) {
      pendingRefresh_.erase(it->first);
      // Its window (in view, or keeping the focus) must not read the model
      // that goes, until the list takes the window back.
      if (auto* window = dynamic_cast<ContactListItem*>(GetRowWindow(it->first))) window->ShowRow(nullptr);
      keys_.erase({group, it->second->person});
      it = rows_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

void ContactListWindow::OnRemoteContactsChanged() {
  mdl::IContactListManager* contacts = services_.contacts;
  if (!contacts) return;
  const std::wstring setting =
      services_.settings ? services_.settings->GetString(L"/general/max-favourites-size", L"40") : L"40";
  const auto shown = rules::ShownServerContacts(contacts->GetRemoteContacts(), rules::MaxFavourites(setting));
  BLOG_DEBUG(eventhandler) << L"Handle Remote Contacts changed: " << shown.size() << L" shown";
  std::set<Key> kept;
  std::size_t changes = 0;
  for (const auto& contact : shown) changes += Adopt(contact, rules::kServerContact, kept) ? 1 : 0;
  changes += DropRowsNotIn(rules::kServerContact, kept);
  const std::wstring query = contacts->GetSearchFilter();
  server_.caption = rules::ServerHeadingCaption(query);
  // An entry's news before the server's answer to the search: the rows are
  // still an earlier text's, and the heading goes on searching.
  if (!server_.progress->IsRunning() || !contacts->IsSearchPending()) {
    server_.progress->Stop();
    server_.searching = false;
    server_.message = shown.empty() ? rules::NoResultText(query) : std::wstring();
  }
  // Signed out the list is empty: its heading says why rather than leave
  // the tab blank.
  const bool signedIn = services_.account && services_.account->IsSignedIn();
  if (shown.empty() && !signedIn) {
    server_.progress->Stop();
    server_.searching = false;
    server_.message = rules::NotSignedInText();
  }
  server_.shown = !shown.empty() || services_.account;
  ApplyOrder();
  // New matches or favourites are read from the top.
  if (changes != 0) ScrollToOffset(0);
}

void ContactListWindow::OnLocalContactsChanged() {
  mdl::IContactListManager* contacts = services_.contacts;
  if (!contacts) return;
  std::set<Key> kept;
  std::wstring names;
  for (const auto& contact : contacts->GetLocalContacts()) {
    if (!contact) continue;
    Adopt(contact, rules::kLocalContact, kept);
    // The log names a few: a search that matches thousands comes in several
    // reports, and joining every name each time cost more than the rows.
    if (kept.size() <= 5) names += (names.empty() ? L"" : L", ") + contact->GetDisplayName();
  }
  BLOG_DEBUG(eventhandler) << L"Handle Local Contacts changed: " << kept.size() << L" shown: " << names;
  DropRowsNotIn(rules::kLocalContact, kept);
  const std::wstring text = contacts->GetLocalSearchText();
  std::wstring store = contacts->GetLocalStoreName();
  local_.caption = rules::LocalHeadingCaption(store);
  local_.progress->Stop();
  local_.searching = false;
  local_.message = kept.empty() ? rules::NoResultText(text) : std::wstring();
  local_.shown = !kept.empty() || (!text.empty() && !store.empty());
  ApplyOrder();
}

void ContactListWindow::OnDirectEntryAdded(const boost::shared_ptr<mdl::DirectEntryListContact>& entry) {
  BLOG_DEBUG(eventhandler) << L"Handle DirectEntry Added";
  if (!entry) return;
  std::set<Key> kept;
  Adopt(entry, rules::kDirectEntry, kept);
  DropRowsNotIn(rules::kDirectEntry, kept);
  ApplyOrder();
}

void ContactListWindow::OnDirectEntryRemoved() {
  BLOG_DEBUG(eventhandler) << L"Handle DirectEntry Removed";
  DropRowsNotIn(rules::kDirectEntry, {});
  ApplyOrder();
}

void ContactListWindow::OnServerSearchStarted(const std::wstring& query) {
  BLOG_DEBUG(eventhandler) << L"Remote search started for " << query;
  if (query == lastServerQuery_) return;
  lastServerQuery_ = query;
  server_.query = query;
  server_.caption = rules::ServerHeadingCaption(query);
  StartSearchProgress(kServerHeadingKey);
  RefreshRow(kServerHeadingKey);
}

void ContactListWindow::OnServerSearchFailed(const std::wstring& query) {
  BLOG_DEBUG(eventhandler) << L"Remote search failed for " << query;
  server_.progress->Stop();
  server_.searching = false;
  server_.message = rules::FailedSearchText(query);
  RefreshRow(kServerHeadingKey);
}

void ContactListWindow::StartSearchProgress(Key key) {
  Heading& heading = key == kServerHeadingKey ? server_ : local_;
  heading.progress->Start(heading.query);
}

void ContactListWindow::OnLocalSearchStarted(const std::wstring& query) {
  BLOG_DEBUG(eventhandler) << L"Local search started for " << query;
  local_.query = query;
  StartSearchProgress(kLocalHeadingKey);
  local_.message.clear();
  if (!local_.shown) {
    local_.shown = true;
    ApplyOrder();
  } else {
    RefreshRow(kLocalHeadingKey);
  }
}

void ContactListWindow::ApplyOrder() {
  std::vector<const std::pair<const Key, std::unique_ptr<ContactRow>>*> sorted;
  sorted.reserve(rows_.size());
  for (const auto& entry : rows_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
    if (a->second->group != b->second->group) return a->second->group < b->second->group;
    if (a->second->sortName != b->second->sortName) return rules::NameLess(a->second->sortName, b->second->sortName);
    return a->first < b->first;
  });
  std::vector<Row> order;
  order.reserve(sorted.size() + 2);
  bool serverHeading = false;
  bool localHeading = false;
  for (const auto* entry : sorted) {
    const int group = entry->second->group;
    if (group >= rules::kServerContact && !serverHeading && server_.shown) {
      order.push_back({kServerHeadingKey, kHeadingKind});
      serverHeading = true;
    }
    if (group >= rules::kLocalContact && !localHeading && local_.shown) {
      order.push_back({kLocalHeadingKey, kHeadingKind});
      localHeading = true;
    }
    order.push_back({entry->first, kContactKind});
  }
  if (!serverHeading && server_.shown) order.push_back({kServerHeadingKey, kHeadingKind});
  if (!localHeading && local_.shown) order.push_back({kLocalHeadingKey, kHeadingKind});
  // The list's documents come for every presence change of an entry: the
  // same order leaves the list as it is (a freeze and thaw draws all of it
  // again), and a heading is drawn again only when it reads otherwise.
  const list_model::VirtualRows& listed = GetRows();
  bool same = listed.Size() == order.size();
  for (std::size_t i = 0; same && i < order.size(); ++i) {
    same = listed.At(i).key == order[i].key && listed.At(i).kind == order[i].kind;
  }
  if (!same) {
    wxWindowUpdateLocker freeze(this);
    SetRows(order);
  }
  // Headings and rows still listed keep their windows: show what changed.
  for (const Key key : {kServerHeadingKey, kLocalHeadingKey}) {
    const Heading& heading = key == kServerHeadingKey ? server_ : local_;
    if (!same || !heading.drawn || *heading.drawn != HeadingLook(key)) RefreshRow(key);
  }
}

ContactListWindow::Heading::Look ContactListWindow::HeadingLook(Key key) const {
  const Heading& heading = key == kServerHeadingKey ? server_ : local_;
  return {heading.caption, heading.message, heading.searching, CanSendSmsToGroups()};
}

mdl::ITimerSource& ContactListWindow::Timers() const {
  return services_.timers ? *services_.timers : mdl::GlibTimerSource();
}

boost::posix_time::ptime ContactListWindow::Now() const {
  return services_.now ? services_.now() : boost::posix_time::second_clock::universal_time();
}

CalendarPopupServices ContactListWindow::CalendarServices() {
  CalendarPopupServices calendar;
  if (services_.account) {
    calendar.presenceManager = services_.account->GetPresenceManager();
    if (!exchange_) exchange_ = std::make_unique<exchange::ExchangeCalendars>(*services_.account, Timers());
    calendar.exchange = exchange_.get();
  }
  calendar.remoteSettings = services_.remoteSettings;
  calendar.timers = services_.timers;
  calendar.now = services_.now;
  return calendar;
}

void ContactListWindow::OnContactChanged(Key key) {
  // A record arrives in bursts (presence data, vCard, picture): shown once,
  // after the last.
  pendingRefresh_.insert(key);
  mdl::ITimerSource& timers = services_.timers ? *services_.timers : mdl::GlibTimerSource();
  refreshTimer_ = timers.StartOneShot(kRefreshDelayMs, [this] { OnRefreshTimer(); });
}

void ContactListWindow::OnRefreshTimer() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Start updating contacts";
  const std::set<Key> pending = std::move(pendingRefresh_);
  pendingRefresh_.clear();
  bool reorder = false;
  for (Key key : pending) {
    auto found = rows_.find(key);
    if (found == rows_.end()) continue;
    ContactRow& row = *found->second;
    const std::wstring name = wxGetTranslation(row.contact->GetDisplayName()).ToStdWstring();
    if (name != row.sortName) {
      row.sortName = name;
      reorder = true;
    }
  }
  if (reorder) ApplyOrder();
  wxWindowUpdateLocker freeze(this);
  for (Key key : pending) RefreshRow(key);
}

void ContactListWindow::OnPresenceChanged(Key key) {
  // Only the row concerned, only while it is in view (a row beyond the
  // view is drawn as it comes into it), and only what it shows otherwise.
  auto* window = dynamic_cast<ContactListItem*>(GetRowWindow(key));
  if (!window) return;
  if (!IsRowInView(key)) {
    stalePresence_.insert(key);
    return;
  }
  if (window->ApplyPresenceChange()) RowSizeChanged(*window);
}

void ContactListWindow::ViewChanged() {
  std::vector<Key> due;
  for (auto it = stalePresence_.begin(); it != stalePresence_.end();) {
    // A row that lost its window is drawn afresh when it is bound again.
    if (!GetRowWindow(*it) || IsRowInView(*it)) {
      if (GetRowWindow(*it)) due.push_back(*it);
      it = stalePresence_.erase(it);
    } else {
      ++it;
    }
  }
  for (Key key : due) OnPresenceChanged(key);
}

void ContactListWindow::OnTransferStateChanged() { RefreshVisibleRows(); }

void ContactListWindow::UpdateCallDevice(std::optional<bool> ctiv5) {
  if (!ctiv5) {
    const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
    ctiv5 = remote && remote->IsCtiv5Enabled();
  }
  CallDeviceLook look = LookOfCallDevice(services_.settings, *ctiv5, services_.ctiDevices);
  BLOG_DEBUG(eventhandler) << L"On Device Selection changed where current selected device is: " << look.label;
  if (look == callDevice_) return;
  callDevice_ = std::move(look);
  RefreshVisibleRows();
}

// ---------------------------------------------------------------------------
// Focus, selection, actions

void ContactListWindow::RowPressed(const ContactListItem& window, PressedPart part) {
  const ContactRow* row = window.GetRow();
  if (!row || !row->contact) {
    pressed_.reset();
    return;
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Press on row " << row->contact->GetDisplayName();
  const std::optional<Key> key = KeyOf(*row->contact);
  if (!key) {
    pressed_.reset();
    return;
  }
  pressed_ = Press{*key, DragIdOf(*row->contact), part};
}

void ContactListWindow::RowReleased() {
  if (!pressed_) return;
  const Press press = *pressed_;
  pressed_.reset();
  // The row is its person's: listed again as a new contact between the
  // press and the release, it is the same row.
  const std::optional<Key> key = rows_.count(press.key) ? std::optional<Key>(press.key) : std::nullopt;
  if (!key) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Click on a row that went: " << press.id;
    return;
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Click on row " << FindRow(*key)->contact->GetDisplayName();
  if (press.part == PressedPart::Activity) {
    auto* window = dynamic_cast<ContactListItem*>(GetRowWindow(*key));
    if (window && window->OpenActivityMenuHere()) return;
  }
  const bool selected = GetSelectedKey() == key;
  if (press.part == PressedPart::Row) {
    // The row itself: selects it, or opens it once selected.
    if (!selected) {
      SelectRow(*key);
      return;
    }
    FocusRow(*key);
    if (GetExpandedKey() != key) ExpandRow(*key, true);
    return;
  }
  // One of its texts: selects it, or opens and closes it once selected.
  if (!selected) {
    SelectRow(*key);
  } else {
    ExpandRow(*key, GetExpandedKey() != key);
  }
}

boost::shared_ptr<mdl::ListContact> ContactListWindow::GetFocusedContact() const {
  const auto key = GetFocusedKey();
  const ContactRow* row = key ? FindRow(*key) : nullptr;
  return row ? row->contact : nullptr;
}

boost::shared_ptr<mdl::ListContact> ContactListWindow::GetSelectedContact() const {
  const auto key = GetSelectedKey();
  const ContactRow* row = key ? FindRow(*key) : nullptr;
  return row ? row->contact : nullptr;
}

void ContactListWindow::FocusFirstContact() {
  BLOG_DEBUG(eventhandler) << L"Handle Focus on first contact";
  const auto& order = GetRows();
  for (std::size_t i = 0; i < order.Size(); ++i) {
    if (order.At(i).kind == kContactKind) {
      FocusRow(order.At(i).key);
      return;
    }
  }
}

namespace {

// The only contact a search left: one local and no server match, or one
// server and no local match.
boost::shared_ptr<mdl::ListContact> SingleMatch(mdl::IContactListManager& contacts) {
  const auto local = contacts.GetLocalContacts();
  const auto remote = contacts.GetRemoteContacts();
  if (local.size() == 1 && remote.empty()) return local.front();
  if (remote.size() == 1 && local.empty()) return remote.front();
  return nullptr;
}

}  // namespace

bool ContactListWindow::CanDialFromSearch(const std::wstring& text) const {
  mdl::IContactListManager* contacts = services_.contacts;
  if (!contacts) return false;
  if (contacts->GetDirectEntryContact()) return true;
  return !text.empty() && SingleMatch(*contacts);
}

bool ContactListWindow::IsSearchAmbiguous(const std::wstring& text) const {
  mdl::IContactListManager* contacts = services_.contacts;
  if (!contacts || text.empty() || contacts->GetDirectEntryContact()) return false;
  // What names an address or a number itself is called as typed, whoever
  // else the search found.
  if (brisol::IsPhoneNumber(text) || text.find(L'@') != std::wstring::npos) return false;
  for (const wchar_t* scheme : {L"sip:", L"sips:", L"tel:"}) {
    if (boost::algorithm::istarts_with(text, scheme)) return false;
  }
  // Results of an earlier text say nothing of this one: until the server
  // has answered, the text is taken as typed.
  if (contacts->IsSearchPending()) return false;
  return contacts->GetLocalContacts().size() + contacts->GetRemoteContacts().size() > 1;
}

bool ContactListWindow::DialFromSearch() {
  mdl::IContactListManager* contacts = services_.contacts;
  // Until the server has answered, what the list holds is an earlier text's:
  // the caller takes the text as typed.
  if (!contacts || contacts->IsSearchPending()) return false;
  if (const auto entry = contacts->GetDirectEntryContact()) {
    Dial(*entry);
    return true;
  }
  const auto target = SingleMatch(*contacts);
  if (!target) return false;
  mdl::IAppStateManager* state = services_.appState;
  auto* waiting = state ? dynamic_cast<mdl::ILocalCallChannel*>(state->GetTransferChannel()) : nullptr;
  if (waiting && target->HasActiveDialogs()) {
    BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Camp on";
    if (waiting->CampOnTo(target->GetRemoteId(), true) != mdl::ICallControl::OperationNotPossible) {
      state->SetTransferFinished();
      return true;
    }
  }
  if (waiting) {
    // As a typed target: the waiting call goes to the contact.
    TransferTo(*target);
    return true;
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Create Call";
  Dial(*target);
  return true;
}

void ContactListWindow::Dial(const mdl::ListContact& contact, const std::wstring& number) {
  resip::NameAddr target;
  if (!contact_dialling::TargetOf(contact, number, target)) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Dial " << contact.GetDisplayName();
  if (services_.callManager) services_.callManager->Create(target);
}

void ContactListWindow::OpenChat(mdl::ListContact& contact) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Chat";
  if (services_.openChat) services_.openChat(contact);
}

bool ContactListWindow::IsTransferWaiting() const {
  return services_.appState && services_.appState->GetTransferChannel();
}

}  // namespace gui
