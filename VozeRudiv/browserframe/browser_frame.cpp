/*
 * A frame that shows pages and lets them ask for calls, without knowing which web engine draws
 * them. A page's request passes through OnPageCallRequest, which compares the page's origin with
 * the server's and then asks the user; only a yes leads to CallUri and the call manager. Both ways
 * of closing meet in EmitClosedAndDestroy, which tells the listeners before the frame goes.
 */
#include "browserframe/browser_frame.h"

#include <cwctype>
#include <exception>

#include <wx/artprov.h>
#include <wx/menu.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "controls/message_dialog.h"
#include "engine/call/call_to_uri.h"
#include "frame/translate.h"

namespace gui {

wxBEGIN_EVENT_TABLE(BrowserFrame, wxFrame)
  EVT_CLOSE(BrowserFrame::OnClose)
  EVT_MENU(BrowserFrame::kCloseMenuId, BrowserFrame::OnMenuClose)
wxEND_EVENT_TABLE()

namespace {

// The parts of an address that decide whether two pages belong together, with scheme and host in
// lower case and the port always filled in for a usable address.
struct Origin {
  std::wstring scheme, host, port;
};

// Empty scheme for a text that is no absolute http(s) address.
Origin OriginOf(const std::wstring& url) {
  Origin origin;
  const std::size_t colon = url.find(L"://");
  if (colon == std::wstring::npos) return origin;
  for (wchar_t c : url.substr(0, colon)) origin.scheme += static_cast<wchar_t>(std::towlower(c));
  if (origin.scheme != L"http" && origin.scheme != L"https") return Origin{};
  std::wstring authority = url.substr(colon + 3);
  // The authority ends at the first slash, question mark or hash. With none of them the search
  // gives npos and the whole rest is kept.
  authority = authority.substr(0, authority.find_first_of(L"/?#"));
  // Credentials before an "@" are not the host.
  if (const std::size_t at = authority.rfind(L'@'); at != std::wstring::npos) authority = authority.substr(at + 1);
  std::size_t portStart = authority.rfind(L':');
  // A colon with a "]" after it belongs to an IPv6 address and starts no port: [::1] stays whole,
  // while [::1]:8080 gives the port 8080.
  if (portStart != std::wstring::npos && authority.find(L']', portStart) == std::wstring::npos) {
    origin.port = authority.substr(portStart + 1);
    authority = authority.substr(0, portStart);
  }
  for (wchar_t c : authority) origin.host += static_cast<wchar_t>(std::towlower(c));
  // Fills in the scheme's default port, so an https address with :443 equals one without a port.
  if (origin.port.empty()) origin.port = origin.scheme == L"https" ? L"443" : L"80";
  return origin;
}

}  // namespace

bool IsSameOrigin(const std::wstring& first, const std::wstring& second) {
  const Origin a = OriginOf(first);
  const Origin b = OriginOf(second);
  // Two unusable addresses would have equal, empty parts, so an empty scheme or host has to rule
  // out a match first.
  return !a.scheme.empty() && !a.host.empty() && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

BrowserFrame::BrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style, const wxString& name, BrowserFrameServices services)
    : wxFrame(parent, id, title, pos, size, style, name), services_(std::move(services)) {}

BrowserFrame::~BrowserFrame() { closed_.disconnect_all_slots(); }

boost::signals2::connection BrowserFrame::ConnectOnClosed(const boost::function<void(BrowserFrame*)>& slot) {
  // Slots added at the back run in the order in which they were connected.
  return closed_.connect(slot, boost::signals2::at_back);
}

void BrowserFrame::CreateMenu() {
  auto* bar = new wxMenuBar;
  auto* menu = new wxMenu;
  menu->Append(kCloseMenuId, Tr("&Close"), wxEmptyString);
  bar->Append(menu, Tr("&File"));
  SetMenuBar(bar);
}

void BrowserFrame::CallUri(const std::wstring& uri) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Call " << uri;
  // Both the getter and the manager it returns may be absent; the request is then logged and
  // nothing else happens.
  if (mdl::ILocalCallManager* calls = services_.localCallManager ? services_.localCallManager() : nullptr) {
    mdl::CreateOutgoingCallTo(*calls, uri);
  }
}

// The result tells whether the question was put to the user, not whether a call was made.
bool BrowserFrame::OnPageCallRequest(const std::wstring& pageUrl, const std::wstring& uri) {
  // Without a server address the text is empty and matches no page, so every request is refused.
  const std::wstring server = services_.serverAddress ? services_.serverAddress() : std::wstring();
  if (!IsSameOrigin(pageUrl, server)) {
    BLOG_WARNING(brisol::log_channel::gui) << L"A call asked for by a page not of the server is refused: " << pageUrl;
    return false;
  }
  // Runs later, when the user answers, so it holds its own copy of uri and catches exceptions
  // itself; the caller has long returned.
  auto yes = [this, uri] {
    try {
      CallUri(uri);
    } catch (const std::exception& e) {
      BLOG_MESSAGE(brisol::log_channel::unknown) << L"Can't call " << uri << L": " << brisol::Utf8ToWide(e.what());
    }
  };
  if (services_.confirmCall) {
    services_.confirmCall(this, uri, yes);
    return true;
  }
  auto* question = new MessageDialog(this, Tr("Call"), wxString::Format(wxString(Tr("Call %s?")), wxString(uri)), wxYES_NO,
                                     wxART_QUESTION);
  // The question dies before the frame (it is its child), so `this` holds.
  question->okSignal.connect(yes);
  question->Show();
  return true;
}

void BrowserFrame::EmitClosedAndDestroy() {
  // Listeners run first and still get a complete frame. Destroy() deletes a top-level window only
  // later, from the event loop, so returning through the event handler is possible.
  closed_(this);
  Destroy();
}

void BrowserFrame::OnClose(wxCloseEvent&) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle OnClose";
  EmitClosedAndDestroy();
}

void BrowserFrame::OnMenuClose(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle OnClose from Menu";
  EmitClosedAndDestroy();
}

}  // namespace gui
