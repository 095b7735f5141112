#include "web/collaboration/collaboration_tab.h"

#include "ui/tabs/tab_control.h"
#include "web/collaboration/collab_services.h"
#include "web/collaboration/collaboration_download_notifier.h"
#include "web/widgets/widget_tab_page.h"

namespace gui {

void CollaborationTabPageManager::TabWidgetPage::LoadUrl(const std::wstring& url) { page_->LoadUrl(url); }

void CollaborationTabPageManager::TabWidgetPage::RunScript(const std::wstring& script) { page_->RunScript(script); }

CollaborationTabPageManager::CollaborationTabPageManager(WidgetTabManager& owner, RudoveTabPage* page,
                                                         const CollabServices& services)
    : WidgetTabPageManager(owner, page),
      tabPage_(page),
      manager_(
          tabPage_, services,
          [page] {
            const auto* tabs = dynamic_cast<const TabControl*>(page->GetParent());
            return tabs != nullptr && tabs->GetCurrentTabPage() == page;
          },
          CollaborationDownloadNotifier::GetInstance()) {}

CollaborationTabPageManager::~CollaborationTabPageManager() = default;

void CollaborationTabPageManager::Start() {
  // The page's queries and activation first: the waiting page that Start
  // loads may already ask.
  WidgetTabPageManager::Start();
  manager_.Start();
}

void CollaborationTabPageManager::Stop() {
  manager_.Stop();
  WidgetTabPageManager::Stop();
}

mdl::JavascriptQueryResult CollaborationTabPageManager::OnJavascriptQueryCallback(
    const boost::property_tree::wptree& query) {
  return manager_.OnJavascriptQuery(query);
}

void CollaborationTabPageManager::OnTabPageActivated(TabPage*, bool activated) {
  manager_.OnTabPageActivated(activated);
}

std::function<std::unique_ptr<IWidgetTabPageManager>(WidgetTabManager&, TabControl&, WidgetTabPage*& page)>
CollaborationTabMaker(const CollabServices& collaboration) {
  const CollabServices* services = &collaboration;
  return [services](WidgetTabManager& owner, TabControl& tabs, WidgetTabPage*& page) {
    auto* rudove = new RudoveTabPage(&tabs, L"", WidgetTabManager::kCollaborationPageKey, owner.GetServices().widget);
    page = rudove;
    return std::unique_ptr<IWidgetTabPageManager>(new CollaborationTabPageManager(owner, rudove, *services));
  };
}

}  // namespace gui
