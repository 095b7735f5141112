#pragma once

#include <string>

#include "history/history_services.h"
#include "ui/tabs/tab_page.h"

namespace gui {

class CommHistoryPanel;
class EventLogPanel;
class VoicemailPanel;

// Places a call to a phone number typed in the dial field (blanks around it
// dropped), at the account's domain; false, with nothing placed, for text
// that is no phone number or no address.
bool DialTypedNumber(const HistoryServices& services, const std::wstring& text);

// The "Log" tab over the communication history.
class CommHistoryLogTabPage : public TabPage {
 public:
  CommHistoryLogTabPage(TabControl* parent, HistoryServices services);

  void OnActivated() override;
  void OnDeactivated() override;
  bool OnDialButton(const std::wstring& text) override;
  bool OnDialButtonUpdate(const std::wstring& text) override;
  void HandleKeyboardActivation() override;
  void ShowInbox();
  void ShowMissedCalls();
  CommHistoryPanel* GetPanel() const { return panel_; }

 private:
  HistoryServices services_;
  CommHistoryPanel* panel_;
};

// The "Voicemail" tab.
class VoicemailTabPage : public TabPage {
 public:
  VoicemailTabPage(TabControl* parent, HistoryServices services);

  void OnActivated() override;
  void OnDeactivated() override;
  void OnSearch(const std::wstring& text) override;
  VoicemailPanel* GetPanel() const { return panel_; }

 private:
  VoicemailPanel* panel_;
};

// The "Log" tab over the engine's event log.
class LogTabPage : public TabPage {
 public:
  LogTabPage(TabControl* parent, HistoryServices services);

  void OnActivated() override;
  void OnDeactivated() override;
  void OnSearch(const std::wstring& text) override;
  bool OnDialButton(const std::wstring& text) override;
  bool OnDialButtonUpdate(const std::wstring& text) override;
  void HandleKeyboardActivation() override;
  // Missed calls until the page is left next; then the filter before.
  void ShowMissedCalls();
  EventLogPanel* GetPanel() const { return panel_; }

 private:
  HistoryServices services_;
  EventLogPanel* panel_;
};

}  // namespace gui
