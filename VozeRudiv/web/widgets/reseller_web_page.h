#pragma once

#include <memory>
#include <string>

#include "web/widgets/widget_panel.h"

namespace gui {

class ResellerWebPageWidgetPanel;

// Loads the reseller's page into its panel, unchanged.
class ResellerWebPageLoader {
 public:
  ResellerWebPageLoader(ResellerWebPageWidgetPanel* panel, const std::wstring& url);
  virtual ~ResellerWebPageLoader();
  virtual void LoadInitPage(const std::wstring& message);

 private:
  ResellerWebPageWidgetPanel* panel_;
  std::wstring url_;
};

// The service provider's page that the configuration names, in a tab of the
// main window: a widget panel that tries by itself three times after a
// failure and again whenever it is shown.
class ResellerWebPageWidgetPanel : public WidgetPanel {
 public:
  ResellerWebPageWidgetPanel(wxWindow* parent, const std::wstring& url, WidgetServices services);
  ~ResellerWebPageWidgetPanel() override;

  void DoInitiateWebPageLoad();
  bool Show(bool show = true) override;

 private:
  std::unique_ptr<ResellerWebPageLoader> loader_;
};

}  // namespace gui
