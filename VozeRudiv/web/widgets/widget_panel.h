#pragma once

#include <memory>
#include <string>

#include <wx/panel.h>

#include "web/widgets/widget_services.h"
#include "web/widgets/widget_window.h"

namespace mdl {
class IOneShotTimer;
}

namespace gui {

// The panel of one web widget in the main window: it holds the widget
// window, loads its address, and after a failed load shows the local loading
// page and tries the page again later (ReloadBackoff: 5 s, doubling, at most
// 5 min apart; not while the panel is hidden, where showing it tries). With
// `limitReloads` it tries by itself three times only. A page's "CallUri"
// places a call through the call manager. GUI thread.
class WidgetPanel : public wxPanel {
 public:
  WidgetPanel(wxWindow* parent, const std::wstring& url, bool limitReloads, WidgetServices services);
  WidgetPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
              const wxString& name, bool limitReloads, WidgetServices services);
  ~WidgetPanel() override;

  void LoadUrl(const std::wstring& url);
  void LoadUrl() const;
  // Shows a page that stands in for the failed one; a failure of that page
  // is not the widget's (the local file stands in, nothing more).
  void ShowLoadingPage(const std::wstring& url);
  // Drops the panel's own pending retry (a tab page keeps its own).
  void CancelReload();
  bool IsReloadPending() const { return static_cast<bool>(reloadTimer_); }
  std::wstring GetUrl() const { return url_; }
  // The page that failed, empty when no failure is pending.
  std::wstring GetFailedUrl() const { return failedUrl_; }
  int GetFailureCount() const { return failures_; }
  virtual void RunScript(const std::wstring& script);
  bool Show(bool show = true) override;
  void SetFocus() override;
  WidgetWindow* GetWidgetWindow() const { return window_; }
  const WidgetServices& GetServices() const { return services_; }

  WidgetWindow::DownloadBeginSignal::Connection ConnectOnDownloadBegin(
      const WidgetWindow::DownloadBeginSignal::Slot& slot);
  WidgetWindow::DownloadEndSignal::Connection ConnectOnDownloadEnd(const WidgetWindow::DownloadEndSignal::Slot& slot);
  WidgetWindow::DownloadFailedSignal::Connection ConnectOnDownloadFailed(
      const WidgetWindow::DownloadFailedSignal::Slot& slot);
  WidgetWindow::TitleChangeSignal::Connection ConnectOnTitleChange(const WidgetWindow::TitleChangeSignal::Slot& slot);
  // Connected after the panel's own handler: its answer is the page's.
  WidgetWindow::ScriptCallbackSignal::Connection ConnectOnScriptCallback(
      const WidgetWindow::ScriptCallbackSignal::Slot& slot);

  // file:// of "loading.html": the configuration's language's copy in the
  // locales folder, else the resources' "html" one.
  std::wstring GetLoadingPageUrl() const;

 private:
  void CreateControls();
  mdl::JavascriptQueryResult OnScriptQuery(const boost::property_tree::wptree& query);
  void OnDownloadBegin();
  void OnDownloadFailed(long code, const std::wstring& text);
  void OnDownloadEnd();
  void OnTitleChange(const std::wstring& title);
  void OnReloadTimer();

  WidgetServices services_;
  std::wstring url_;
  WidgetWindow* window_ = nullptr;
  WidgetWindow::DownloadBeginSignal downloadBegin_;
  WidgetWindow::DownloadFailedSignal downloadFailed_;
  WidgetWindow::DownloadEndSignal downloadEnd_;
  WidgetWindow::TitleChangeSignal titleChange_;
  WidgetWindow::DownloadBeginSignal::Connection windowConnections_[5];
  int failures_ = 0;
  std::wstring failedUrl_;
  std::unique_ptr<mdl::IOneShotTimer> reloadTimer_;
  // No retry is under way: showing the panel tries the failed page.
  bool retryOnShow_ = false;
  bool showingLoadingPage_ = false;
  const bool limitReloads_;
};

}  // namespace gui
