#include "program/app/web_pages.h"

#include <wx/clntdata.h>

#include "web/widgets/reseller_web_page.h"
#include "web/widgets/widget_panel.h"

namespace gui {

namespace {

// Keeps the tab's following of the page's title as long as the page lives.
class TitleFollower : public wxClientData {
 public:
  explicit TitleFollower(WidgetWindow::TitleChangeSignal::Connection connection)
      : connection_(std::move(connection)) {}

 private:
  WidgetWindow::TitleChangeSignal::Connection connection_;
};

}  // namespace

wxWindow* CreateWebPage(const WebPageRequest& request, const WidgetServices& services) {
  WidgetPanel* panel = nullptr;
  switch (request.kind) {
    case WebPageRequest::Widget:
      panel = new WidgetPanel(request.parent, request.address, false, services);
      break;
    case WebPageRequest::Reseller:
      panel = new ResellerWebPageWidgetPanel(request.parent, request.address, services);
      break;
    default:
      return nullptr;
  }
  if (request.onTitle) panel->SetClientObject(new TitleFollower(panel->ConnectOnTitleChange(request.onTitle)));
  return panel;
}

}  // namespace gui
