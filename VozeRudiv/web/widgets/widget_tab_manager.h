#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/webquery/javascript_query_result.h"
#include "ui/tabs/tab_page.h"
#include "web/widgets/widget_services.h"

namespace mdl {
class INotificationCentre;
class IRemoteSettings;
class IRemoteSettingsManager;
class IUserAccount;
class NotificationBase;
class UserAccountEvent;
}  // namespace mdl

namespace gui {

class TabControl;
class WidgetTabManager;
class WidgetTabPage;

// Connects one widget tab's page queries and activation to the program
// while the tab exists.
class IWidgetTabPageManager {
 public:
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual ~IWidgetTabPageManager() = default;
  virtual mdl::JavascriptQueryResult OnJavascriptQueryCallback(const boost::property_tree::wptree& query) = 0;
  virtual void OnTabPageActivated(TabPage* page, bool activated) = 0;
  virtual void DoHandleCallback(const std::wstring& eventType, const boost::property_tree::wptree& query) = 0;
};

// A plain widget tab's manager: it answers the page's queries. The page's
// "CallUri" is placed by the page's panel alone (one query, one call).
class WidgetTabPageManager : public IWidgetTabPageManager {
 public:
  WidgetTabPageManager(WidgetTabManager& owner, WidgetTabPage* page);
  ~WidgetTabPageManager() override;

  void Start() override;
  void Stop() override;
  mdl::JavascriptQueryResult OnJavascriptQueryCallback(const boost::property_tree::wptree& query) override;
  void OnTabPageActivated(TabPage* page, bool activated) override;
  void DoHandleCallback(const std::wstring& eventType, const boost::property_tree::wptree& query) override;

 protected:
  WidgetTabManager& owner_;
  WidgetTabPage* page_;

 private:
  boost::shared_ptr<boost::signals2::scoped_connection> query_;
  boost::shared_ptr<boost::signals2::scoped_connection> activation_;
};

// What the widget tabs follow; each may be null.
struct WidgetTabServices {
  // For every tab's page.
  WidgetServices widget;
  mdl::IRemoteSettingsManager* remoteSettings = nullptr;
  mdl::IUserAccount* account = nullptr;
  boost::shared_ptr<mdl::INotificationCentre> notifications;
  // Makes the collaboration tab's page (on the tab control, before the
  // widget tabs) and its manager when the configuration enables the
  // service; empty: no collaboration tab.
  std::function<std::unique_ptr<IWidgetTabPageManager>(WidgetTabManager&, TabControl&, WidgetTabPage*& page)>
      createCollaborationTab;
};

// The notebook's tabs that the configuration asks for: one per configured
// web widget, after the collaboration tab when the service is on. Rebuilt
// when the widget list or the collaboration switch changes, removed when the
// account signs out for good or a new account starts; the next configuration
// brings them back. GUI thread.
class WidgetTabManager {
 public:
  static constexpr const wchar_t* kCollaborationPageKey = L"_MoxtraRudove";

  WidgetTabManager(TabControl* tabs, WidgetTabServices services);
  ~WidgetTabManager();

  void CreateTabs();
  void RemoveTabs();
  // The first of this manager's pages with that key (exactly), or null.
  TabPage* FindTabPage(const std::wstring& pageKey) const;
  void SelectTabPage(const std::wstring& pageKey);
  bool IsCreated() const { return created_; }
  const std::vector<TabPage*>& GetPages() const { return pages_; }
  std::size_t GetPageManagerCount() const { return pageManagers_.size(); }
  const WidgetTabServices& GetServices() const { return services_; }

  void OnNotification(const boost::shared_ptr<mdl::NotificationBase>& notification);
  void OnRemoteSettingsUpdated(const mdl::IRemoteSettings& before, const mdl::IRemoteSettings& now);
  void OnUserAccountEvent(const boost::shared_ptr<mdl::UserAccountEvent>& event);

 private:
  boost::shared_ptr<mdl::IRemoteSettings> CurrentSettings() const;

  TabControl* tabs_;
  WidgetTabServices services_;
  bool created_ = false;
  boost::signals2::scoped_connection notification_;
  boost::shared_ptr<boost::signals2::scoped_connection> settingsConnection_;
  boost::shared_ptr<boost::signals2::scoped_connection> accountConnection_;
  std::vector<TabPage*> pages_;
  std::vector<std::unique_ptr<IWidgetTabPageManager>> pageManagers_;
  std::unique_ptr<IWidgetTabPageManager> collaborationManager_;
};

// The script that shows a collaboration binder, its id as a JSON string.
std::wstring StartTimelineScript(const std::wstring& binderId);

}  // namespace gui
