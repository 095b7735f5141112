/*
 * Hosts a page in a web view and carries queries between its scripts and the program's consumers.
 * LoadUrl settles which origin may ask and installs the scripts before it navigates. A call to
 * window.cefQuery then arrives as a JSON envelope, HandleMessage checks its token and origin and
 * runs the consumers, and Answer calls back into the page with the same id. The token and
 * allowedUrl_ are written into the injected script and compared again here, so both sides must
 * change together.
 */
#include "collaboration/web_widget_view.h"

#include <openssl/rand.h>

#include <exception>

#include <boost/property_tree/ptree.hpp>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "browserframe/browser_frame.h"

namespace gui {

namespace {

brisol::LogChannel s_webWidgetLog(L"webwidget");

// Gives 32 lowercase hex digits for 16 random bytes, high half first: the byte 0xA7 becomes "a7".
// A failing generator throws, so no view is built with a token made from unset bytes.
std::wstring RandomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the page bridge");
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// The comparison is case-sensitive. Addresses from the shim have passed through new URL(), which
// writes the scheme in lower case.
bool IsWebAddress(const std::wstring& url) { return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0; }

// In every frame: window.open never reaches the engine (it would end the
// program); the address goes to the desktop's browser instead.
const wchar_t kOpenShim[] =
    LR"((function(){var h=window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers.kwendVozerudivQuery;)"
    LR"(window.open=function(u){try{if(h)h.postMessage(JSON.stringify({eventType:'OpenWindow',url:new URL(String(u),location.href).href}));}catch(e){}return null;};})();)";

}  // namespace

// Works on the input character by character, so the backslashes it adds are not escaped again:
// a'b\c becomes 'a\'b\\c'. Escaping "<" keeps a "</script>" in the text from ending a script
// element.
std::wstring SingleQuotedScriptString(const std::wstring& text) {
  std::wstring out = L"'";
  for (const wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\'': out += L"\\'"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\u2028': out += L"\\u2028"; break;
      case L'\u2029': out += L"\\u2029"; break;
      case L'<': out += L"\\x3c"; break;
      default: out += c;
    }
  }
  return out + L"'";
}

WebWidgetView::WebWidgetView(wxWindow* parent, std::function<void(const std::wstring&)> openOutside)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      openOutside_(std::move(openOutside)),
      token_(RandomToken()) {
  view_ = wxWebView::New(this, wxID_ANY);
  view_->SetName("widget-web-view");
  view_->EnableContextMenu(false);
  // The injected scripts address the handler by this same name, written out in their text. If it
  // can't be added the page still loads, but its messages don't arrive.
  if (!view_->AddScriptMessageHandler(kHandler)) {
    BLOG_WARNING(s_webWidgetLog) << L"The web view takes no messages from its pages";
  }
  view_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &WebWidgetView::OnScriptMessage, this);
  view_->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& event) {
    const std::wstring url = event.GetURL().ToStdWstring();
    if (IsWebAddress(url) && openOutside_) openOutside_(url);
  });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 1, wxEXPAND);
  SetSizer(sizer);
}

WebWidgetView::~WebWidgetView() = default;

void WebWidgetView::InstallScripts() {
  // User scripts add up, and an earlier bridge has its origin written into it, so the old ones go
  // before new ones are added.
  view_->RemoveAllUserScripts();
  view_->AddUserScript(kOpenShim, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
  // The script keeps each query in `pending` under a rising id. An answer removes the entry before
  // it runs a callback, so a query is answered at most once, and an answer to a cancelled one is
  // ignored.
  const std::wstring bridge =
      L"(function(){if(window!==window.top)return;var allowed;try{allowed=new URL(" +
      SingleQuotedScriptString(allowedUrl_) +
      L").origin;}catch(e){return;}if(location.origin!==allowed)return;"
      L"var h=window.webkit.messageHandlers.kwendVozerudivQuery,token=" + SingleQuotedScriptString(token_) +
      L",next=1,pending={};"
      L"window.cefQuery=function(q){var id=next++;pending[id]=q;"
      L"h.postMessage(JSON.stringify({token:token,id:id,request:String(q.request)}));return id;};"
      L"window.cefQueryCancel=function(id){delete pending[id];};"
      L"Object.defineProperty(window,'__kvAnswer',{value:function(id,ok,code,text){var q=pending[id];"
      L"delete pending[id];if(!q)return;if(ok){if(q.onSuccess)q.onSuccess(text);}"
      L"else if(q.onFailure){q.onFailure(code,text);}},writable:false,configurable:false});"
      L"window.KwendVozerudiv={getVersion:function(){return '';},"
      L"CallUri:function(uri){KwendVozerudiv.sendQuery({eventType:'CallUri',uri:uri});},onCallUri:function(){},"
      L"CloseWindow:function(){KwendVozerudiv.sendQuery({eventType:'CloseWindow'});},"
      L"sendQuery:function(obj){if(!obj)return;window.cefQuery({request:JSON.stringify(obj),persistent:false,"
      L"onSuccess:function(r){},onFailure:function(c,m){}});}};})();";
  view_->AddUserScript(bridge, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
}

void WebWidgetView::LoadUrl(const std::wstring& url) {
  // Logs the address only up to the "?", so the query string stays out of the log.
  BLOG_INFO(s_webWidgetLog) << L"Loading " << url.substr(0, url.find(L'?'));
  // Scripts are injected at document start, so they must be in place before LoadURL. Another page
  // of the same origin keeps the installed ones.
  if (allowedUrl_.empty() || !IsSameOrigin(url, allowedUrl_)) {
    allowedUrl_ = url;
    InstallScripts();
  }
  view_->LoadURL(url);
}

void WebWidgetView::RunScript(const std::wstring& script) { view_->RunScriptAsync(script); }

void WebWidgetView::OnScriptMessage(wxWebViewEvent& event) {
  // The address is that of the page the view shows, not of the frame that sent the message; the
  // token is what tells frames apart.
  HandleMessage(view_->GetCurrentURL().ToStdWstring(), event.GetString().ToStdWstring());
}

void WebWidgetView::HandleMessage(const std::wstring& pageUrl, const std::wstring& message) {
  boost::property_tree::wptree envelope;
  try {
    envelope = brisol::ReadJsonTree(message);
  } catch (const std::exception& e) {
    BLOG_WARNING(s_webWidgetLog) << L"A page's message can't be read: " << brisol::Utf8ToWide(e.what());
    return;
  }
  // Handled before the token check because the shim runs in every frame and sends no token.
  if (envelope.get<std::wstring>(L"eventType", L"") == L"OpenWindow") {
    const std::wstring url = envelope.get<std::wstring>(L"url", L"");
    if (IsWebAddress(url) && openOutside_) openOutside_(url);
    return;
  }
  if (envelope.get<std::wstring>(L"token", L"") != token_ || !IsSameOrigin(pageUrl, allowedUrl_)) {
    BLOG_WARNING(s_webWidgetLog) << L"A query from a frame without the bridge is dropped";
    ++dropped_;
    return;
  }
  long id = 0;
  // Without a readable id no answer could be matched to a query, so the message ends here.
  try {
    id = std::stol(envelope.get<std::wstring>(L"id"));
  } catch (const std::exception&) {
    return;
  }
  boost::property_tree::wptree query;
  try {
    query = brisol::ReadJsonTree(envelope.get<std::wstring>(L"request", L""));
  } catch (const std::exception&) {
    Answer(id, mdl::JavascriptQueryResult(1, L"Got json parse exception for doc: "));
    return;
  }
  mdl::JavascriptQueryResult result;
  try {
    // A consumer that throws ends the loop, and the page gets error code 1 in place of any earlier
    // result.
    for (const Consumer& consumer : consumers_) result = consumer(query);
  } catch (const std::exception& e) {
    BLOG_ERROR(s_webWidgetLog) << L"A page query failed: " << brisol::Utf8ToWide(e.what());
    result = mdl::JavascriptQueryResult(1, L"Could not handle json document");
  }
  Answer(id, result);
}

// For id 7, code 0 and text "ok" the page runs __kvAnswer(7,true,0,'ok'); a nonzero code passes
// false and ends in onFailure. An unhandled result sends nothing, so neither callback runs.
void WebWidgetView::Answer(long id, const mdl::JavascriptQueryResult& result) {
  if (!result.handled) return;
  view_->RunScriptAsync(L"__kvAnswer(" + std::to_wstring(id) + (result.errorCode == 0 ? L",true," : L",false,") +
                        std::to_wstring(result.errorCode) + L"," + SingleQuotedScriptString(result.text) + L")");
}

}  // namespace gui
