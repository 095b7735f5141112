#include "web/widgets/widget_window.h"

#include <boost/property_tree/ptree.hpp>
#include <wx/event.h>

#include "brisolutils/log_mask.h"

namespace gui {

WidgetWindow::WidgetWindow(wxWindow* parent, wxWindowID id, const wxString& /*title*/, const wxPoint& position,
                           const wxSize& size, long style, const wxString& name)
    : wxWindow(parent, id, position, size, style, name) {
  Bind(wxEVT_CLOSE_WINDOW, &WidgetWindow::OnWindowClose, this);
  Bind(wxEVT_MENU, &WidgetWindow::OnCloseCommand, this, wxID_CLOSE);
}

WidgetWindow::~WidgetWindow() = default;

WidgetWindow::DownloadBeginSignal::Connection WidgetWindow::ConnectOnDownloadBegin(
    const DownloadBeginSignal::Slot& slot) {
  return downloadBegin_.Connect(slot);
}

WidgetWindow::DownloadEndSignal::Connection WidgetWindow::ConnectOnDownloadEnd(const DownloadEndSignal::Slot& slot) {
  return downloadEnd_.Connect(slot);
}

WidgetWindow::DownloadFailedSignal::Connection WidgetWindow::ConnectOnDownloadFailed(
    const DownloadFailedSignal::Slot& slot) {
  return downloadFailed_.Connect(slot);
}

WidgetWindow::TitleChangeSignal::Connection WidgetWindow::ConnectOnTitleChange(const TitleChangeSignal::Slot& slot) {
  return titleChange_.Connect(slot);
}

WidgetWindow::ScriptCallbackSignal::Connection WidgetWindow::ConnectOnScriptCallback(
    const ScriptCallbackSignal::Slot& slot) {
  return scriptCallback_.Connect(slot);
}

WidgetWindow::ClosedSignal::Connection WidgetWindow::ConnectOnClosed(const ClosedSignal::Slot& slot) {
  return closed_.Connect(slot);
}

boost::optional<mdl::JavascriptQueryResult> WidgetWindow::AnswerQuery(const boost::property_tree::wptree& query) {
  return scriptCallback_(query);
}

// The window stays: its owner or parent destroys it.
void WidgetWindow::OnWindowClose(wxCloseEvent&) { closed_(this); }

void WidgetWindow::OnCloseCommand(wxCommandEvent&) { closed_(this); }

std::wstring UrlForLog(const std::wstring& url) { return brisol::MaskCredentials(url.substr(0, url.find(L'?'))); }

std::wstring EnableWidgetScript(bool enable) {
  return std::wstring(L"document.getElementById('brisol:enable').setAttribute('content',") +
         (enable ? L"true" : L"false") + L");";
}

}  // namespace gui
