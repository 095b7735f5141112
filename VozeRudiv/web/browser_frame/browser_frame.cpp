#include "web/browser_frame/browser_frame.h"

#include <exception>

#include <wx/artprov.h>
#include <wx/menu.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/call_by_address.h"
#include "engine/call/call_to_uri.h"
#include "ui/base/translate.h"
#include "ui/controls/message_dialog.h"
#include "web/engine/web_origin.h"

namespace gui {

wxBEGIN_EVENT_TABLE(BrowserFrame, wxFrame)
  EVT_CLOSE(BrowserFrame::OnClose)
  EVT_MENU(BrowserFrame::kCloseMenuId, BrowserFrame::OnMenuClose)
wxEND_EVENT_TABLE()

BrowserFrame::BrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style, const wxString& name, BrowserFrameServices services)
    : wxFrame(parent, id, title, pos, size, style, name), services_(std::move(services)) {}

BrowserFrame::~BrowserFrame() {
  // Destroyed with its parent, without a close: the owner forgets it too.
  if (!closedTold_) closed_(this);
  closed_.disconnect_all_slots();
}

boost::signals2::connection BrowserFrame::ConnectOnClosed(const boost::function<void(BrowserFrame*)>& slot) {
  return closed_.connect(slot, boost::signals2::at_back);
}

void BrowserFrame::CreateMenu() {
  auto* bar = new wxMenuBar;
  auto* menu = new wxMenu;
  // Ctrl+W as in a web browser's window; Escape stays with the page (a
  // page's form or pop-up takes it, and closing there would drop what the
  // user typed).
  menu->Append(kCloseMenuId, Tr("&Close") + L"\tCtrl+W", wxEmptyString);
  bar->Append(menu, Tr("&File"));
  SetMenuBar(bar);
}

void BrowserFrame::CallUri(const std::wstring& uri) {
  BLOG_INFO(brisol::log_channel::gui) << L"Handle Call " << uri;
  mdl::ILocalCallManager* calls = services_.localCallManager ? services_.localCallManager() : nullptr;
  if (!calls || !mdl::CreateOutgoingCallTo(*calls, uri)) {
    TellNotPlaced(wxGetTranslation(mdl::WhyNoCallNow(services_.sound ? services_.sound() : nullptr)));
  }
}

void BrowserFrame::TellNotPlaced(const wxString& why) {
  BLOG_INFO(brisol::log_channel::gui) << L"A page's call was not placed: " << why.ToStdWstring();
  if (services_.tellNotPlaced) {
    services_.tellNotPlaced(this, why.ToStdWstring());
    return;
  }
  // A child of the frame: it goes with it.
  (new MessageDialog(this, Tr("Call"), why, wxOK, wxART_WARNING))->Show();
}

bool BrowserFrame::OnPageCallRequest(const std::wstring& pageUrl, const std::wstring& uri) {
  const std::wstring server = services_.serverAddress ? services_.serverAddress() : std::wstring();
  if (!IsSameOrigin(pageUrl, server)) {
    BLOG_WARNING(brisol::log_channel::gui) << L"A call asked for by a page not of the server is refused: " << pageUrl;
    return false;
  }
  auto yes = [this, uri] {
    try {
      CallUri(uri);
    } catch (const std::exception& e) {
      BLOG_MESSAGE(brisol::log_channel::unknown) << L"Can't call " << uri << L": " << brisol::Utf8ToWide(e.what());
      TellNotPlaced(Tr("That is no number or address to call."));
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
  if (!closedTold_) closed_(this);
  closedTold_ = true;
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
