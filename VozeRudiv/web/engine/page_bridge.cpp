#include "web/engine/page_bridge.h"

#include <algorithm>
#include <exception>
#include <random>

#include <boost/property_tree/ptree.hpp>
#include <wx/webview.h>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_query.h"
#include "web/engine/outside_browser.h"
#include "web/engine/page_scripts.h"
#include "web/engine/web_origin.h"
#include "web/engine/webkit_native.h"

namespace gui {

namespace {

std::wstring NewToken() {
  std::random_device random;
  std::wstring token;
  const wchar_t* digits = L"0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += digits[random() % 16];
  return token;
}

}  // namespace

PageBridge::PageBridge(wxWebView& view, std::wstring version)
    : view_(view), version_(std::move(version)), token_(NewToken()), openToken_(NewToken()) {
  if (!webkit::AddMessageHandler(view_, pagescripts::kMessageHandler)) {
    BLOG_ERROR(brisol::log_channel::gui) << L"The web view takes no messages from its pages: no page bridge";
  }
  view_.Bind(webkit::ViewEvent(&webkit::ViewEventTypes::scriptMessage), &PageBridge::OnMessage, this);
  InstallScripts();
}

PageBridge::~PageBridge() {
  view_.Unbind(webkit::ViewEvent(&webkit::ViewEventTypes::scriptMessage), &PageBridge::OnMessage, this);
  queries_.disconnect_all_slots();
}

void PageBridge::SetAllowedOrigins(const std::vector<std::wstring>& origins) {
  origins_.clear();
  for (const std::wstring& origin : origins) {
    const std::wstring normal = OriginOf(origin);
    if (!normal.empty() && std::find(origins_.begin(), origins_.end(), normal) == origins_.end()) {
      origins_.push_back(normal);
    }
  }
  InstallScripts();
}

bool PageBridge::IsAllowed(const std::wstring& pageUrl) const {
  const std::wstring origin = OriginOf(pageUrl);
  return !origin.empty() && std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

void PageBridge::InstallScripts() {
  view_.RemoveAllUserScripts();
  view_.AddUserScript(pagescripts::WindowOpenShim(openToken_, origins_), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
  if (!origins_.empty()) {
    view_.AddUserScript(pagescripts::BridgeScript(token_, origins_, version_), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
  }
}

boost::signals2::connection PageBridge::ConnectOnScriptQuery(const QuerySignal::slot_type& slot) {
  return queries_.connect(slot, boost::signals2::at_back);
}

// Never the toolkit's asynchronous form: an answer still under way when the
// page's view goes (a tab removed, a layout changed) reached the destroyed
// view and took the program down.
void PageBridge::RunScript(const std::wstring& script) { webkit::RunScriptUnanswered(view_, script); }

void PageBridge::CallPageFunction(const std::wstring& function, const std::wstring& argument) {
  // The name is the program's own, never a page's.
  RunScript(L"(function(){var f;try{f=" + function + L";}catch(e){return;}if(typeof f==='function')f(" +
            pagescripts::JsonString(argument) + L");})();");
}

void PageBridge::OnMessage(wxWebViewEvent& event) {
  const std::wstring message = event.GetString().ToStdWstring();
  boost::property_tree::wptree envelope;
  std::wstring kind;
  try {
    envelope = brisol::ReadJsonTree(message);
    kind = envelope.get<std::wstring>(L"kv", L"");
  } catch (const std::exception&) {
  }
  if (kind == L"open") {
    OnOpenMessage(envelope);
  } else if (kind == L"press") {
    OnPressMessage(envelope);
  } else if (kind == L"query") {
    OnQueryMessage(view_.GetCurrentURL().ToStdWstring(), envelope);
  } else {
    // A message for the view's owner.
    event.Skip();
  }
}

void PageBridge::OnOpenMessage(const boost::property_tree::wptree& envelope) {
  const std::wstring url = envelope.get<std::wstring>(L"url", L"");
  if (envelope.get<std::wstring>(L"token", L"") != openToken_) {
    ++dropped_;
    BLOG_WARNING(brisol::log_channel::gui) << L"A new window asked for by a frame that may not open one is dropped: "
                                           << brisol::StripUrlQuery(url);
    return;
  }
  // Checked after the token: a frame without it spends no press.
  if (!AllowWindow(url)) return;
  BLOG_INFO(brisol::log_channel::gui) << L"A page asked for a new window: " << brisol::StripUrlQuery(url);
  OpenInUserBrowser(url);
}

void PageBridge::OnPressMessage(const boost::property_tree::wptree& envelope) {
  // Only a frame that may open windows tells of its handling: another
  // frame's word would end the grant of a press the page has yet to see.
  if (envelope.get<std::wstring>(L"token", L"") != openToken_) {
    ++dropped_;
    return;
  }
  gestures_.PageHandling(envelope.get<std::wstring>(L"on", L"") == L"true");
}

bool PageBridge::AllowWindow(const std::wstring& url) {
  if (gestures_.Take()) return true;
  ++dropped_;
  BLOG_WARNING(brisol::log_channel::gui) << L"A new window asked for without the user's press is dropped: "
                                         << brisol::StripUrlQuery(url);
  return false;
}

void PageBridge::OnQueryMessage(const std::wstring& pageUrl, const boost::property_tree::wptree& envelope) {
  if (envelope.get<std::wstring>(L"token", L"") != token_ || !IsAllowed(pageUrl)) {
    ++dropped_;
    BLOG_WARNING(brisol::log_channel::gui) << L"A query from a frame without the bridge is dropped (page "
                                           << brisol::StripUrlQuery(pageUrl) << L")";
    return;
  }
  const std::wstring doc = envelope.get<std::wstring>(L"doc", L"");
  long long id = 0;
  try {
    id = std::stoll(envelope.get<std::wstring>(L"id", L"0"));
  } catch (const std::exception&) {
    ++dropped_;
    return;
  }
  const std::wstring request = envelope.get<std::wstring>(L"request", L"");
  boost::property_tree::wptree query;
  try {
    query = brisol::ReadJsonTree(request);
  } catch (const std::exception&) {
    Answer(doc, id, mdl::JavascriptQueryResult(1, L"Got json parse exception for doc: " + mdl::EchoOf(request)));
    return;
  }
  boost::optional<mdl::JavascriptQueryResult> result;
  try {
    result = queries_(query);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::gui) << L"A page query failed: " << brisol::Utf8ToWide(e.what());
    result = mdl::JavascriptQueryResult(1, L"Exception occurred while handling json event");
  }
  Answer(doc, id, result);
}

void PageBridge::Answer(const std::wstring& doc, long long id,
                        const boost::optional<mdl::JavascriptQueryResult>& result) {
  if (!result || !result->handled) return;
  // A page of another origin may have replaced the one that asked (its
  // owner lets it): the answer is not run where that page could read it.
  if (!IsAllowed(view_.GetCurrentURL().ToStdWstring())) return;
  RunScript(pagescripts::AnswerScript(doc, id, result->errorCode == 0, result->errorCode, result->text));
}

}  // namespace gui
