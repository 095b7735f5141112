/*
 * Builds, as plain text, the scripts injected at document start, the script that delivers an
 * answer and the page for a failed load; nothing is run here and no state is kept between calls. A
 * query starts in the injected bridge, which stores the page's callbacks under a number and posts
 * that number with the document's id. The program later runs the AnswerScript text, which hands
 * both back so that the bridge finds the callbacks again. Text from outside enters a script
 * through JsonString and the error page through HtmlEscape, and a newly added value must do the
 * same.
 */
#include "web/engine/page_scripts.h"

#include <cstdio>

namespace gui::pagescripts {

std::wstring JsonString(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == L'<' || c == 0x7f) {
          // Six characters and the terminator need seven places. Four hex digits suffice, as the
          // largest character that gets here is 0x2029.
          wchar_t escaped[8];
          std::swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + L"\"";
}

// One pass over the input, so the "&" of an entity just written is not escaped again: "<&" becomes
// "&lt;&amp;".
std::wstring HtmlEscape(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring ErrorPage(const std::wstring& url, const std::wstring& text, int code) {
  return L"<html><body bgcolor=\"white\"><h2>Failed to load URL " + HtmlEscape(url) + L" with error " +
         HtmlEscape(text) + L" (" + std::to_wstring(code) + L").</h2></body></html>";
}

namespace {

// An empty list gives "[]", in which indexOf finds nothing: the bridge then installs itself
// nowhere, and the shim gives its token to the top frame alone.
std::wstring OriginList(const std::vector<std::wstring>& origins) {
  std::wstring list = L"[";
  for (const std::wstring& origin : origins) {
    // Longer than "[" means an origin is already in. This holds even after an empty one, which
    // still adds its two quotes.
    if (list.size() > 1) list += L",";
    list += JsonString(origin);
  }
  return list + L"]";
}

// Widens the narrow constant and leaves out its terminating null, which sizeof counts. The name is
// pasted unquoted after a dot, so it must stay a valid JavaScript identifier.
std::wstring HandlerName() { return std::wstring(kMessageHandler, kMessageHandler + sizeof(kMessageHandler) - 1); }

}  // namespace

std::wstring WindowOpenShim(const std::wstring& token, const std::vector<std::wstring>& origins) {
  // What the request needs is taken before the page's own scripts run: a
  // page that replaces JSON.stringify or postMessage later learns nothing.
  return LR"((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.)" + HandlerName() + LR"(;
  var post = handler ? handler.postMessage.bind(handler) : null;
  var stringify = JSON.stringify, Url = URL, Text = String;
  var origins = )" + OriginList(origins) + LR"(;
  var token = (window === window.top || origins.indexOf(window.location.origin) >= 0) ? )" + JsonString(token) + LR"( : '';
  var open = function (url) {
    try {
      if (post && token && url !== undefined && url !== null && Text(url) !== '') {
        post(stringify({kv: 'open', token: token, url: Text(new Url(Text(url), document.baseURI))}));
      }
    } catch (e) {}
    return null;
  };
  // When the page handles the user's input: from a press's first event to
  // the end of the task of its release (its handlers, their promises and
  // default actions), as a timer set before the page's own runs first. The
  // program's grant of the press lasts that long, however late it comes.
  var later = window.setTimeout.bind(window);
  var handling = false;
  var tell = function (on) {
    handling = on;
    try { post(stringify({kv: 'press', token: token, on: on})); } catch (e) {}
  };
  var begins = function (event) {
    if (event.isTrusted && !handling) tell(true);
  };
  var ends = function (event) {
    if (!event.isTrusted) return;
    if (!handling) tell(true);
    later(function () { if (handling) tell(false); }, 0);
  };
  if (post && token) {
    ['mousedown', 'pointerdown', 'keydown', 'touchstart'].forEach(function (name) {
      window.addEventListener(name, begins, true);
    });
    ['mouseup', 'pointerup', 'click', 'auxclick', 'contextmenu', 'keyup', 'touchend'].forEach(function (name) {
      window.addEventListener(name, ends, true);
    });
  }
  try {
    Object.defineProperty(window, 'open', {value: open, writable: false, configurable: false});
  } catch (e) {
    window.open = open;
  }
})();)";
}

// Numbers start at 1 because cefQuery returns 0 when it is given no query. An entry leaves
// `pending` before its callback runs, so a repeated answer finds nothing and a callback runs at
// most once. A query that is never answered keeps its entry until the page cancels it, and
// cancelling tells the program nothing.
std::wstring BridgeScript(const std::wstring& token, const std::vector<std::wstring>& origins,
                          const std::wstring& version) {
  const std::wstring originList = OriginList(origins);
  const std::wstring queryHandler = HandlerName();
  return LR"((function () {
  if (window !== window.top) return;
  var origins = )" + originList + LR"(;
  if (origins.indexOf(window.location.origin) < 0) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.)" + queryHandler + LR"(;
  if (!handler) return;
  var token = )" + JsonString(token) + LR"(;
  var doc = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var pending = {};
  var next = 1;
  var query = function (q) {
    if (!q) return 0;
    var id = next++;
    pending[id] = q;
    handler.postMessage(JSON.stringify({kv: 'query', token: token, doc: doc, id: id, request: String(q.request)}));
    return id;
  };
  var cancel = function (id) { delete pending[id]; };
  var answer = function (d, id, ok, code, text) {
    if (d !== doc) return;
    var q = pending[id];
    if (!q) return;
    delete pending[id];
    try {
      if (ok) { if (typeof q.onSuccess === 'function') q.onSuccess(text); }
      else if (typeof q.onFailure === 'function') q.onFailure(code, text);
    } catch (e) {}
  };
  var fixed = function (name, value) {
    Object.defineProperty(window, name, {value: value, writable: false, configurable: false});
  };
  fixed('cefQuery', query);
  fixed('cefQueryCancel', cancel);
  fixed('__kvAnswer', answer);
  var version = )" + JsonString(version) + LR"(;
  window.KwendVozerudiv = {
    getVersion: function () { return version; },
    CallUri: function (uri) { KwendVozerudiv.sendQuery({eventType: 'CallUri', uri: uri}); },
    onCallUri: function () {},
    CloseWindow: function () { KwendVozerudiv.sendQuery({eventType: 'CloseWindow'}); },
    sendQuery: function (obj) {
      if (!obj) return;
      window.cefQuery({request: JSON.stringify(obj), persistent: false,
                       onSuccess: function (response) {}, onFailure: function (error_code, error_message) {}});
    }
  };
})();)";
}

// The arguments must keep the order of the bridge's `answer` function. Document "k3", number 7 and
// a success with "ok" give __kvAnswer("k3", 7, true, 0, "ok"). The leading test makes the script
// do nothing in a document without the bridge, where the call would throw.
std::wstring AnswerScript(const std::wstring& doc, long long id, bool success, int code, const std::wstring& text) {
  return L"window.__kvAnswer && window.__kvAnswer(" + JsonString(doc) + L", " + std::to_wstring(id) + L", " +
         (success ? L"true" : L"false") + L", " + std::to_wstring(code) + L", " + JsonString(text) + L");";
}

}  // namespace gui::pagescripts
