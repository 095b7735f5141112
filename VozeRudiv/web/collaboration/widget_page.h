#pragma once

#include <string>

namespace gui {

// What the collaboration and attendant components do with the page they
// show: load an address, run a script in it. The web view that shows it
// implements it; tests give a recording one. GUI thread.
class IWidgetPage {
 public:
  virtual ~IWidgetPage() = default;
  virtual void LoadUrl(const std::wstring& url) = 0;
  // Fire and forget: the page's answer, if any, comes back as a query.
  virtual void RunScript(const std::wstring& script) = 0;
};

}  // namespace gui
