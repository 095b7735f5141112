#pragma once

#include <functional>
#include <memory>

#include "web/collaboration/collaboration_manager.h"
#include "web/collaboration/widget_page.h"
#include "web/widgets/widget_tab_manager.h"

namespace gui {

struct CollabServices;
class RudoveTabPage;

// The collaboration tab among a notebook's widget tabs: its page (a widget
// tab page, labelled "Rudove") shows the rooms page that a RudoveManager
// fetches, refreshes and answers for; the tab's activation and the page's
// queries reach that manager while the tab exists. GUI thread.
class CollaborationTabPageManager : public WidgetTabPageManager {
 public:
  // The services must outlive the manager.
  CollaborationTabPageManager(WidgetTabManager& owner, RudoveTabPage* page, const CollabServices& services);
  ~CollaborationTabPageManager() override;

  void Start() override;
  void Stop() override;
  mdl::JavascriptQueryResult OnJavascriptQueryCallback(const boost::property_tree::wptree& query) override;
  void OnTabPageActivated(TabPage* page, bool activated) override;

 private:
  // What the manager loads and runs goes to the tab's page.
  class TabWidgetPage : public IWidgetPage {
   public:
    explicit TabWidgetPage(WidgetTabPage* page) : page_(page) {}
    void LoadUrl(const std::wstring& url) override;
    void RunScript(const std::wstring& script) override;

   private:
    WidgetTabPage* page_;
  };

  TabWidgetPage tabPage_;
  RudoveManager manager_;
};

// WidgetTabServices::createCollaborationTab for a notebook: the
// collaboration tab's page with the widgets' services and its manager over
// `collaboration` (which must outlive the tabs).
std::function<std::unique_ptr<IWidgetTabPageManager>(WidgetTabManager&, TabControl&, WidgetTabPage*& page)>
CollaborationTabMaker(const CollabServices& collaboration);

}  // namespace gui
