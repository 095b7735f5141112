#pragma once

#include <memory>
#include <string>

#include "ui/tabs/tab_page.h"
#include "web/widgets/widget_panel.h"

namespace mdl {
class IOneShotTimer;
}

namespace gui {

// The page "loading.html" that a widget tab shows after a failed load, on
// the local web server at `port` (without one, `localPage`, the file beside
// the program), told what failed. Every value is percent-encoded: the failed
// address carries its own query (a ticket among it) and the message is the
// engine's text.
std::wstring TabLoadingPageUrl(unsigned port, const std::wstring& localPage, const std::wstring& message, long status,
                               const std::wstring& locale, const std::wstring& timeZone, bool spinner,
                               const std::wstring& href);

// A tab of the main window's notebook that shows one web widget: its text
// follows the page's title, a failed load shows the loading page and the
// page is tried again (backing off as the panel does, not while the tab is
// not shown, where showing it tries), and the page is told it is enabled
// only while its tab is the selected one. GUI thread.
class WidgetTabPage : public TabPage {
 public:
  WidgetTabPage(TabControl* tabs, const std::wstring& inactiveImage, const std::wstring& activeImage,
                const std::wstring& url, const std::wstring& pageKey, WidgetServices services);
  ~WidgetTabPage() override;

  void OnActivated() override;
  void OnDeactivated() override;
  void SetFocus() override;

  virtual void OnDownloadBegin();
  virtual void OnDownloadFailed(long code, const std::wstring& text);
  virtual void OnDownloadEnd();
  virtual void OnTitleChange(const std::wstring& title);
  virtual void RunScript(const std::wstring& script);
  virtual void LoadUrl(const std::wstring& url);
  virtual WidgetWindow::ScriptCallbackSignal::Connection ConnectOnScriptCallback(
      const WidgetWindow::ScriptCallbackSignal::Slot& slot);

  WidgetPanel* GetWidgetPanel() const { return panel_; }
  std::wstring GetFailedUrl() const { return failedUrl_; }
  int GetFailureCount() const { return failures_; }
  bool IsReloadPending() const { return static_cast<bool>(reloadTimer_); }
  std::wstring GetLoadingPageUrl(long status, const std::wstring& message) const;

 protected:
  // The tab's text (what the tab control shows for this page).
  void SetTabText(const std::wstring& text);

 private:
  void OnReloadTimer();
  bool IsTheSelectedTab() const;

  WidgetPanel* panel_ = nullptr;
  int failures_ = 0;
  std::wstring failedUrl_;
  // The title the page of the load under way told: it comes before the
  // load's end, while a page that failed before still counts as failing.
  std::wstring titleOfLoad_;
  WidgetWindow::DownloadBeginSignal::Connection connections_[4];
  std::unique_ptr<mdl::IOneShotTimer> reloadTimer_;
  bool retryOnActivate_ = false;
};

// The collaboration tab: labelled "Rudove" whatever its page's title.
class RudoveTabPage : public WidgetTabPage {
 public:
  RudoveTabPage(TabControl* tabs, const std::wstring& url, const std::wstring& pageKey, WidgetServices services);
  void OnTitleChange(const std::wstring& title) override;
};

}  // namespace gui
