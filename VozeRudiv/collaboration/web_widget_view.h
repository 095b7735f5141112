#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>
#include <wx/panel.h>

#include "collaboration/widget_page.h"
#include "engine/webquery/javascript_query_result.h"

class wxWebView;
class wxWebViewEvent;

namespace gui {

// A widget's page in the desktop's web engine, with the page bridge: the
// top frame of the origin the widget loaded gets window.KwendVozerudiv and
// window.cefQuery; each query carries a token only that frame's script
// knows, so frames of other origins (which can reach the message handler
// too) get no answer. The query's JSON goes to the consumers in order of
// connection, the last answer is the page's (none when it is unanswered).
// window.open and target=_blank links open in the desktop's browser (http
// and https only), never inside the program. GUI thread.
class WebWidgetView : public wxPanel, public IWidgetPage {
 public:
  using Consumer = std::function<mdl::JavascriptQueryResult(const boost::property_tree::wptree& query)>;
  static constexpr char kHandler[] = "kwendVozerudivQuery";

  WebWidgetView(wxWindow* parent, std::function<void(const std::wstring&)> openOutside);
  ~WebWidgetView() override;

  void LoadUrl(const std::wstring& url) override;
  void RunScript(const std::wstring& script) override;
  void AddConsumer(Consumer consumer) { consumers_.push_back(std::move(consumer)); }

  wxWebView* GetWebView() const { return view_; }
  // A message as the web view hands it over, from the page now shown at `pageUrl`.
  void HandleMessage(const std::wstring& pageUrl, const std::wstring& message);
  const std::wstring& AllowedUrl() const { return allowedUrl_; }
  // Queries dropped for a wrong token or origin so far.
  int DroppedQueries() const { return dropped_; }

 private:
  void InstallScripts();
  void OnScriptMessage(wxWebViewEvent& event);
  void Answer(long id, const mdl::JavascriptQueryResult& result);

  wxWebView* view_ = nullptr;
  std::function<void(const std::wstring&)> openOutside_;
  std::vector<Consumer> consumers_;
  std::wstring allowedUrl_;
  std::wstring token_;
  int dropped_ = 0;
};

// The text as a JavaScript string literal between single quotes, safe in
// any script: backslash, quote, line ends, U+2028/9 and "<" escaped.
std::wstring SingleQuotedScriptString(const std::wstring& text);

}  // namespace gui
