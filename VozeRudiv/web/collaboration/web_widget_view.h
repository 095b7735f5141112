#pragma once

#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/signals2/connection.hpp>

#include "engine/webquery/javascript_query_result.h"
#include "web/collaboration/widget_page.h"
#include "web/engine/browser_panel.h"

namespace gui {

// A widget's page in the program's web engine (gui::BrowserPanel with its
// page bridge and client handler) as the collaboration and attendant
// components use it: load, run a script, hand the page's queries to
// consumers in order of connection (the last answer is the page's).
// Navigations to other origins and window.open go to the user's browser.
// GUI thread.
class WebWidgetView : public BrowserPanel, public IWidgetPage {
 public:
  using Consumer = std::function<mdl::JavascriptQueryResult(const boost::property_tree::wptree& query)>;

  explicit WebWidgetView(wxWindow* parent);
  ~WebWidgetView() override;

  void LoadUrl(const std::wstring& url) override { BrowserPanel::LoadUrl(url); }
  void RunScript(const std::wstring& script) override;
  // The page's function with one text argument, which no text can break out of.
  void CallPageFunction(const std::wstring& function, const std::wstring& argument);
  void AddConsumer(Consumer consumer);
  // Queries dropped for a wrong token or origin so far.
  int DroppedQueries();

 private:
  std::vector<boost::signals2::scoped_connection> consumers_;
};

}  // namespace gui
