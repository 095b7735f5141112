#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "core/command_bar.h"

namespace pellwick {

// A message box over the window that holds `near` (not run in a loop of
// its own: the mail client goes on while it shows), named
// "vozerudiv-message".
void ShowUserMessage(GtkWidget* near, const UserMessage& message);

// The call bar as a toolbar of its own in a mail-client window. Its
// widgets carry names a test finds them by: "vozerudiv-bar",
// "vozerudiv-status", "vozerudiv-numbers", "vozerudiv-answer-places",
// "vozerudiv-message-numbers"; menu items are named "vozerudiv-number-<tag>",
// "vozerudiv-answer-place-<n>", "vozerudiv-message-number-<n>"; message
// boxes "vozerudiv-message".
class GtkBarView : public IBarView {
 public:
  typedef std::function<void(const std::wstring& tag, const std::wstring& caption)> Click;

  GtkBarView();
  ~GtkBarView() override;
  GtkBarView(const GtkBarView&) = delete;
  GtkBarView& operator=(const GtkBarView&) = delete;

  GtkWidget* Widget() const { return toolbar_; }
  void OnStatusClick(std::function<void()> click) { statusClick_ = std::move(click); }
  void OnNumberClick(Click click) { numberClick_ = std::move(click); }
  void OnAnswerPlaceClick(Click click) { answerPlaceClick_ = std::move(click); }
  void OnMessageNumberClick(Click click) { messageNumberClick_ = std::move(click); }

  // The numbers found in the shown message; hidden when there are none.
  void SetMessageNumbers(const std::wstring& caption, const std::vector<BarButton>& buttons);
  // Whether the window shows the mail view, where the bar belongs.
  void SetInMailView(bool inMail);

  void SetStatusPicture(bool signedIn) override;
  void SetStatusTooltip(const std::wstring& text) override;
  void SetNumbersCaption(const std::wstring& text) override;
  void SetNumberButtons(const std::vector<BarButton>& buttons) override;
  void SetNumbersEnabled(bool enabled) override;
  void SetAnswerPlaceButtons(const std::vector<BarButton>& buttons) override;
  void SetAnswerPlacesCaption(const std::wstring& text) override;
  void SetAnswerPlacesVisible(bool visible) override;
  void SetAnswerPlacesEnabled(bool enabled) override;
  void SetBarVisible(bool visible) override;
  bool IsBarVisible() const override { return wanted_; }
  void ShowMessage(const UserMessage& message) override;

 private:
  struct MenuButton {
    GtkToolItem* item = nullptr;
    GtkWidget* button = nullptr;
    GtkWidget* menu = nullptr;
  };
  MenuButton AddMenuButton(const char* name);
  void Fill(MenuButton& menu, const std::vector<BarButton>& buttons, const std::string& itemPrefix, Click* click,
            bool tagInName);
  void ApplyVisible();

  GtkWidget* toolbar_;
  GtkToolItem* status_;
  MenuButton numbers_;
  MenuButton answerPlaces_;
  MenuButton messageNumbers_;
  bool wanted_ = true;
  bool inMail_ = true;
  std::function<void()> statusClick_;
  Click numberClick_;
  Click answerPlaceClick_;
  Click messageNumberClick_;
};

}  // namespace pellwick
