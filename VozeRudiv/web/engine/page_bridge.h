#pragma once

#include <string>
#include <vector>

#include <boost/optional.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/signals2/optional_last_value.hpp>
#include <boost/signals2/signal.hpp>

#include "engine/webquery/javascript_query_result.h"
#include "web/engine/user_gestures.h"

class wxWebView;
class wxWebViewEvent;

namespace gui {

// The page's side of the program in one view: the scripts every document
// gets at its start (window.open replaced in every frame; the bridge
// window.KwendVozerudiv with window.cefQuery in the top frame of the allowed
// origins), the queries that come back, and their answers.
//
// The view's message handler reaches every frame of every origin and does
// not say which frame posted, so a query counts only when it carries the
// view's token, which only the bridge in an allowed top frame holds, and
// when the view's page is of an allowed origin; anything else is dropped
// unanswered. Each query goes to the connected consumers in connection
// order, and the last one's result is the answer: none (no consumer, or the
// answer flag clear) sends nothing, code 0 a success, any other a failure. A
// request that is no JSON document is failed with code 1 before any
// consumer sees it. An answer for a document the view has left is dropped by
// the page.
//
// A page's window.open reaches the user's browser only from the top frame
// or a frame of an allowed origin (the shim's own token, which no other
// frame holds), and only as the answer to the user's press in the view: one
// window per press, until the page has handled it (UserGestures, told by the
// same shim when the page begins and ends handling the user's input).
// Anything else is dropped. GUI thread.
class PageBridge {
 public:
  typedef boost::signals2::signal<mdl::JavascriptQueryResult(const boost::property_tree::wptree&),
                                  boost::signals2::optional_last_value<mdl::JavascriptQueryResult>>
      QuerySignal;

  // `version` is what getVersion() answers.
  PageBridge(wxWebView& view, std::wstring version);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The origins whose top frame gets the bridge (scheme://host[:port], as
  // OriginOf writes them); the documents loaded from now on see the change.
  void SetAllowedOrigins(const std::vector<std::wstring>& origins);
  const std::vector<std::wstring>& GetAllowedOrigins() const { return origins_; }
  bool IsAllowed(const std::wstring& pageUrl) const;

  boost::signals2::connection ConnectOnScriptQuery(const QuerySignal::slot_type& slot);


  // Runs a script in the main frame, without waiting for it.
  void RunScript(const std::wstring& script);
  // Calls a function of the page with one text argument, as a string
  // literal that no text can break out of: `function("<text>")`, where
  // the function is looked up first and nothing runs when the page lacks it.
  void CallPageFunction(const std::wstring& function, const std::wstring& argument);

  // The user pressed a key or a mouse button in the view (its native
  // input, never a page's word).
  void UserPressed() { gestures_.Pressed(); }
  // The view's page begins to load: what the page before was granted goes.
  void PageChanged() { gestures_.PageChanged(); }
  // Whether a window the page asked for (by any way) may open: spends the
  // latest press's grant, true once per press until the page has handled
  // it; a refusal is logged and counted as a dropped message.
  bool AllowWindow(const std::wstring& url);

  // Messages dropped: a wrong token, a page of no allowed origin, no
  // envelope, a window asked for without the user's press (for the tests
  // and the log).
  int DroppedMessages() const { return dropped_; }

 private:
  void InstallScripts();
  void OnMessage(wxWebViewEvent& event);
  void OnQueryMessage(const std::wstring& pageUrl, const boost::property_tree::wptree& envelope);
  void OnOpenMessage(const boost::property_tree::wptree& envelope);
  void OnPressMessage(const boost::property_tree::wptree& envelope);
  void Answer(const std::wstring& doc, long long id, const boost::optional<mdl::JavascriptQueryResult>& result);

  wxWebView& view_;
  std::wstring version_;
  std::wstring token_;
  // The window.open shim's, apart from the bridge's: frames of allowed
  // origins below the top frame hold it, and it grants them no query.
  std::wstring openToken_;
  UserGestures gestures_;
  std::vector<std::wstring> origins_;
  QuerySignal queries_;
  int dropped_ = 0;
};

}  // namespace gui
