#include "web/collaboration/web_widget_view.h"

#include "web/engine/page_bridge.h"

namespace gui {

WebWidgetView::WebWidgetView(wxWindow* parent)
    : BrowserPanel(parent, wxID_ANY, std::wstring(), WebClientHandler::Options{}, "widget-web-view") {}

WebWidgetView::~WebWidgetView() { consumers_.clear(); }

void WebWidgetView::RunScript(const std::wstring& script) {
  if (GetWebView()) Bridge().RunScript(script);
}

void WebWidgetView::CallPageFunction(const std::wstring& function, const std::wstring& argument) {
  if (GetWebView()) Bridge().CallPageFunction(function, argument);
}

void WebWidgetView::AddConsumer(Consumer consumer) {
  if (GetWebView()) consumers_.emplace_back(Bridge().ConnectOnScriptQuery(std::move(consumer)));
}

int WebWidgetView::DroppedQueries() { return GetWebView() ? Bridge().DroppedMessages() : 0; }

}  // namespace gui
