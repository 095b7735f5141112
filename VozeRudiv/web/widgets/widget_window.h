#pragma once

#include <string>

#include <boost/optional.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <wx/window.h>

#include "brisolutils/signal.h"
#include "engine/webquery/javascript_query_result.h"

class wxCloseEvent;
class wxCommandEvent;

namespace gui {

// The browser window of a web widget: one page, the program's answers to its
// queries and what becomes of its loads. Owners (the widget panel, the
// browser frame) hold only this interface; CreateWidgetWindow makes the one
// implementation. GUI thread.
class WidgetWindow : public wxWindow {
 public:
  typedef Signal<void()> DownloadBeginSignal;
  typedef Signal<void()> DownloadEndSignal;
  typedef Signal<void(long code, const std::wstring& text)> DownloadFailedSignal;
  typedef Signal<void(const std::wstring& title)> TitleChangeSignal;
  // Every connected slot runs; the page gets the last one's answer.
  typedef Signal<mdl::JavascriptQueryResult(const boost::property_tree::wptree& query)> ScriptCallbackSignal;
  typedef Signal<void(WidgetWindow*)> ClosedSignal;

  WidgetWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
               long style, const wxString& name);
  ~WidgetWindow() override;

  virtual void LoadUrl(const std::wstring& url) = 0;
  // Answers the HTTP authentication of the pages' own origin; held in memory
  // only.
  virtual void SetCredentials(const std::wstring& userName, const std::wstring& password) = 0;
  // Tells the page (its element "brisol:enable") whether the widget is shown.
  virtual void EnableWidgetHTML(bool enable) = 0;
  virtual void RunScript(const std::wstring& script) = 0;

  virtual DownloadBeginSignal::Connection ConnectOnDownloadBegin(const DownloadBeginSignal::Slot& slot);
  virtual DownloadEndSignal::Connection ConnectOnDownloadEnd(const DownloadEndSignal::Slot& slot);
  virtual DownloadFailedSignal::Connection ConnectOnDownloadFailed(const DownloadFailedSignal::Slot& slot);
  virtual TitleChangeSignal::Connection ConnectOnTitleChange(const TitleChangeSignal::Slot& slot);
  virtual ScriptCallbackSignal::Connection ConnectOnScriptCallback(const ScriptCallbackSignal::Slot& slot);
  ClosedSignal::Connection ConnectOnClosed(const ClosedSignal::Slot& slot);
  virtual void NotifyMoveOrResizeStarted() {}

  // The answer of the connected slots to one page query: nothing without a
  // slot (the page then gets no answer).
  boost::optional<mdl::JavascriptQueryResult> AnswerQuery(const boost::property_tree::wptree& query);

 protected:
  DownloadBeginSignal downloadBegin_;
  DownloadEndSignal downloadEnd_;
  DownloadFailedSignal downloadFailed_;
  TitleChangeSignal titleChange_;
  ScriptCallbackSignal scriptCallback_;
  ClosedSignal closed_;

 private:
  void OnWindowClose(wxCloseEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
};

// The program's widget window (the desktop's web engine).
WidgetWindow* CreateWidgetWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                 const wxSize& size, long style, const wxString& name);

// An address as the log may show it: without its query (tickets and tokens
// travel there), credentials masked.
std::wstring UrlForLog(const std::wstring& url);

// The page's script that tells it whether the widget is shown.
std::wstring EnableWidgetScript(bool enable);

}  // namespace gui
