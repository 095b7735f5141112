/*
 * Keeps a tab control's widget tabs in step with the remote settings: a collaboration tab when
 * that is enabled, then one tab for each widget address. Each widget tab is paired with a page
 * manager that listens to its page and must be stopped before the page is deleted. created_ guards
 * both building and removing, so either may be called twice in a row. A settings change rebuilds
 * the tabs, certain account events remove them, and a notification can select one and run a script
 * in it.
 */
#include "web/widgets/widget_tab_manager.h"

#include <cstdio>
#include <exception>
#include <map>

#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>
#include <wx/window.h>

#include "brisolutils/inotification_centre.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/notification_base.h"
#include "engine/account/iuser_account.h"
#include "engine/account/user_account_event.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "ui/tabs/tab_control.h"
#include "web/widgets/widget_tab_page.h"

namespace gui {

namespace {

// No settings count as collaboration switched off, so callers may pass null.
bool Collaboration(const mdl::IRemoteSettings* settings) {
  return settings && settings->IsRudoveCollaborationEnabled();
}

}  // namespace

std::wstring StartTimelineScript(const std::wstring& binderId) {
  // The id comes from a page: as a string literal, never as script.
  std::wstring quoted = L"\"";
  for (wchar_t c : binderId) {
    // A quote or backslash would end or bend the literal: the id a"b becomes "a\"b" in the script.
    if (c == L'"' || c == L'\\') {
      quoted += L'\\';
      quoted += c;
    } else if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == L'<') {
      wchar_t escape[8];
      std::swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return L"startTimelineUsingService(" + quoted + L"\");";
}

// ---------------------------------------------------------------------------

WidgetTabPageManager::WidgetTabPageManager(WidgetTabManager& owner, WidgetTabPage* page)
    : owner_(owner), page_(page) {}

WidgetTabPageManager::~WidgetTabPageManager() = default;

void WidgetTabPageManager::Start() {
  query_ = page_->ConnectOnScriptCallback(
      [this](const boost::property_tree::wptree& query) { return OnJavascriptQueryCallback(query); });
  activation_ =
      page_->ConnectActivationChanged([this](TabPage* page, bool activated) { OnTabPageActivated(page, activated); });
}

// Both callbacks hold `this`, so they must be cut before the manager is destroyed; RemoveTabs does
// so while the page still exists.
void WidgetTabPageManager::Stop() {
  query_.reset();
  activation_.reset();
}

// Only a missing or unreadable "eventType" or another exception gives the error answer. Event
// types that DoHandleCallback does not know are logged and answered as handled.
mdl::JavascriptQueryResult WidgetTabPageManager::OnJavascriptQueryCallback(const boost::property_tree::wptree& query) {
  try {
    DoHandleCallback(query.get<std::wstring>(L"eventType"), query);
    return mdl::JavascriptQueryResult(std::wstring());
  } catch (const std::exception&) {
    BLOG_ERROR(brisol::log_channel::gui) << L"WidgetTabPageManager::OnJavascriptQueryCallback: Got json parse "
                                            L"exception for doc";
    return mdl::JavascriptQueryResult(1, L"Exception occurred while handling json event");
  }
}

void WidgetTabPageManager::OnTabPageActivated(TabPage*, bool) {}

void WidgetTabPageManager::DoHandleCallback(const std::wstring& eventType, const boost::property_tree::wptree&) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget tab page event " << eventType;
  if (eventType == L"CallUri") {
    // The page's panel placed it already: one query is one call.
    BLOG_DEBUG(brisol::log_channel::gui) << L"CallUri received";
  }
}

// ---------------------------------------------------------------------------

WidgetTabManager::WidgetTabManager(TabControl* tabs, WidgetTabServices services)
    : tabs_(tabs), services_(std::move(services)) {
  // The first tabs come from the settings already in force; the connections below only bring later
  // changes.
  CreateTabs();
  if (services_.remoteSettings) {
    settingsConnection_ = services_.remoteSettings->ConnectSettingsChanged(
        [this](const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before, mdl::RemoteSettingsAction*) {
          // The signal gives the new settings first and the handler takes the old ones first. Both
          // have the same type, so the compiler would not notice a mix-up.
          OnRemoteSettingsUpdated(before, now);
        });
  }
  if (services_.account) {
    accountConnection_ = services_.account->ConnectOnEvent(
        [this](const mdl::UserAccountEventPtr& event) { OnUserAccountEvent(event); });
  }
}

// RemoveTabs works on tabs_, so the tab control must still exist when the manager is destroyed.
WidgetTabManager::~WidgetTabManager() {
  RemoveTabs();
  settingsConnection_.reset();
  accountConnection_.reset();
}

// The function given to the widgets wins, so the tabs are built from the same settings their pages
// read. If it returns null, that is the answer; the settings manager is not asked instead.
boost::shared_ptr<mdl::IRemoteSettings> WidgetTabManager::CurrentSettings() const {
  if (services_.widget.remoteSettings) return services_.widget.remoteSettings();
  return services_.remoteSettings ? services_.remoteSettings->GetRemoteSettings()
                                  : boost::shared_ptr<mdl::IRemoteSettings>();
}

void WidgetTabManager::CreateTabs() {
  if (created_) return;
  if (services_.notifications) {
    // Connected with the tabs and dropped in RemoveTabs, so notifications are heard only while
    // there are tabs to select.
    notification_ = services_.notifications->Connect(
        [this](const boost::shared_ptr<mdl::NotificationBase>& notification) { OnNotification(notification); });
  }
  wxWindow* parent = tabs_->GetParent();
  // Holds back repainting while the tabs are added one by one; the Thaw at the end must match it.
  if (parent) parent->Freeze();
  const boost::shared_ptr<mdl::IRemoteSettings> settings = CurrentSettings();
  if (Collaboration(settings.get()) && services_.createCollaborationTab) {
    WidgetTabPage* page = nullptr;
    // The factory returns the manager and hands back the tab through its last argument. Either may
    // be missing, so each is tested by itself.
    collaborationManager_ = services_.createCollaborationTab(*this, *tabs_, page);
    if (page) pages_.push_back(page);
    if (collaborationManager_) collaborationManager_->Start();
  }
  if (settings) {
    for (const std::wstring& url : settings->GetWidgets()) {
      BLOG_DEBUG(brisol::log_channel::gui) << L"Create widget tab " << UrlForLog(url);
      auto* page = new WidgetTabPage(tabs_, L"", L"", url, url, services_.widget);
      // The pages belong to the tab control, and pages_ only points to them. RemoveTabs therefore
      // deletes them through the control and then clears the list.
      pages_.push_back(page);
      pageManagers_.push_back(std::make_unique<WidgetTabPageManager>(*this, page));
      pageManagers_.back()->Start();
    }
  }
  // Set even when there were no settings and no tab was made, so that RemoveTabs still drops the
  // notification connection.
  created_ = true;
  if (parent) {
    parent->Refresh(true);
    parent->Thaw();
  }
}

void WidgetTabManager::RemoveTabs() {
  if (!created_) return;
  notification_.disconnect();
  if (collaborationManager_) {
    collaborationManager_->Stop();
    collaborationManager_.reset();
  }
  // The managers go before the pages they point to, so no page event reaches a manager while its
  // page is being deleted.
  for (auto& manager : pageManagers_) manager->Stop();
  pageManagers_.clear();
  for (TabPage* page : pages_) {
    // Indexes shift with each deletion: with A at 0 and B at 1, deleting A moves B to 0. The
    // search therefore starts from 0 for each page, and it must stop after DeletePage because the
    // loop would read the id of a page already deleted.
    for (size_t i = 0; i < tabs_->GetPageCount(); ++i) {
      auto* tab = dynamic_cast<TabPage*>(tabs_->GetPage(i));
      if (tab && tab->GetTabId() == page->GetTabId()) {
        tabs_->DeletePage(i);
        break;
      }
    }
  }
  pages_.clear();
  created_ = false;
}

TabPage* WidgetTabManager::FindTabPage(const std::wstring& pageKey) const {
  for (TabPage* page : pages_) {
    if (page->GetTabId() == pageKey) return page;
  }
  return nullptr;
}

// A key that matches no tab leaves the selection as it is.
void WidgetTabManager::SelectTabPage(const std::wstring& pageKey) {
  if (TabPage* page = FindTabPage(pageKey)) tabs_->SelectTabPage(page);
}

void WidgetTabManager::OnNotification(const boost::shared_ptr<mdl::NotificationBase>& notification) {
  try {
    if (!notification || notification->GetName() != L"COLLAB_ACTIVATE_TAB") return;
    const boost::any data = notification->GetData();
    // The pointer form of any_cast gives null for data of another type instead of throwing. The
    // payload points into `data`, which has to stay alive as long as it is read.
    const auto* payload = boost::any_cast<std::map<std::wstring, std::wstring>>(&data);
    if (!payload) return;
    const auto value = [payload](const wchar_t* key) {
      const auto found = payload->find(key);
      return found == payload->end() ? std::wstring() : found->second;
    };
    const std::wstring tabId = value(L"tabId");
    SelectTabPage(tabId);
    // The script runs only in a tab that is a WidgetTabPage; another kind of tab is just selected.
    // A missing "binderId" reaches the script as an empty string.
    if (auto* page = dynamic_cast<WidgetTabPage*>(FindTabPage(tabId))) page->RunScript(StartTimelineScript(value(L"binderId")));
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Collaboration tab not activated: " << e.what();
  }
}

void WidgetTabManager::OnRemoteSettingsUpdated(const mdl::IRemoteSettings& before, const mdl::IRemoteSettings& now) {
  // Other settings may change without the pages being reloaded. When the tabs were removed before,
  // created_ is false and any update builds them again, even one with the same widgets.
  if (created_ && before.GetWidgets() == now.GetWidgets() && Collaboration(&before) == Collaboration(&now)) return;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Widget tabs rebuilt from the new configuration";
  RemoveTabs();
  CreateTabs();
}

void WidgetTabManager::OnUserAccountEvent(const boost::shared_ptr<mdl::UserAccountEvent>& event) {
  if (!event) return;
  // -1 stands for an event without sign-out details and matches none of the reasons tested below.
  const int reason = event->info ? event->info->signOutReason : -1;
  const int kind = event->kind;
  // Reason 4 removes the tabs as soon as signing out begins, while 2 and 3 do so only once it is
  // done: SigningOut with 2 keeps them, SignedOut with 2 removes them. NetworkStateUnknown removes
  // them whatever the reason.
  const bool remove = kind == mdl::UserAccountEvent::NetworkStateUnknown ||
                      ((kind == mdl::UserAccountEvent::SigningOut || kind == mdl::UserAccountEvent::SignedOut) &&
                       reason == 4) ||
                      (kind == mdl::UserAccountEvent::SignedOut && (reason == 2 || reason == 3));
  if (remove) RemoveTabs();
}

}  // namespace gui
