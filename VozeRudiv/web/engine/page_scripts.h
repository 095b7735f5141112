#pragma once
// The texts the program puts into pages: the scripts every page gets at
// document start, the page shown for a failed load, and the escaping that
// keeps outside text inert in both.

#include <string>
#include <vector>

namespace gui::pagescripts {

// Where a page's queries and its window.open() requests arrive. wx's
// message event does not name the handler a message came through, so the
// program's messages are JSON objects marked "kv": "query" or "open";
// anything else belongs to the view's owner.
inline constexpr char kMessageHandler[] = "kwendVozerudiv";

// A JSON (and JavaScript) string literal of the text: quotes, backslashes,
// control characters, U+2028, U+2029 and "<" escaped, so it can stand inside
// a script element as well as a script run by the program.
std::wstring JsonString(const std::wstring& text);
std::wstring HtmlEscape(const std::wstring& text);

// "Failed to load URL <url> with error <text> (<code>)." as a page, both
// outside texts escaped: a crafted address must not become script in a view
// that has the bridge.
std::wstring ErrorPage(const std::wstring& url, const std::wstring& text, int code);

// Replaces window.open in every frame by a request to the program (which
// opens web addresses in the user's browser) and returns null: WebKitGTK
// 2.50 aborts the whole process on a real window.open(). Only the top frame
// and frames of the given origins send the request, with the token; any
// other frame's window.open does nothing (its page could post a request of
// its own, but without the token).
std::wstring WindowOpenShim(const std::wstring& token, const std::vector<std::wstring>& origins);

// The bridge: window.KwendVozerudiv, window.cefQuery and cefQueryCancel, in
// the top frame of the given origins only. Each query goes out with the
// token (which no other frame can read) and the document's own id; the
// program answers by calling window.__kvAnswer(doc, id, ok, code, text),
// which a document that is no longer the one that asked ignores.
std::wstring BridgeScript(const std::wstring& token, const std::vector<std::wstring>& origins,
                          const std::wstring& version);

// The script that delivers one answer.
std::wstring AnswerScript(const std::wstring& doc, long long id, bool success, int code, const std::wstring& text);

}  // namespace gui::pagescripts
