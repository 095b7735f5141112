#pragma once

#include "web/widgets/widget_services.h"
#include "window/standard_view/standard_view_services.h"

class wxWindow;

namespace gui {

// The main window's web pages: a widget panel for each configured widget,
// the reseller page's panel. The attendant and collaboration pages are not
// made here (null: the window's placeholder stands in).
wxWindow* CreateWebPage(const WebPageRequest& request, const WidgetServices& services);

}  // namespace gui
