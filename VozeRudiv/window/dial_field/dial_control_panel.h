#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>
#include <wx/event.h>

#include "brisolutils/signal.h"
#include "engine/account/user_account_event.h"
#include "ui/controls/abstract_panel.h"

class wxButton;
class wxUpdateUIEvent;

namespace mdl {
class ILocalCallManager;
class IOneShotTimer;
class ISettingsManager;
class ITimerSource;
class IUserAccount;
}  // namespace mdl

namespace gui {

class AbstractView;
class InputFieldFocusHelper;
class TabPage;
class TextCtrlEx;

// Sent up the window chain by the dial field with the field's text as the
// event's string: a search is due, and a dial is asked for.
wxDECLARE_EVENT(EVT_START_SEARCH, wxCommandEvent);
wxDECLARE_EVENT(EVT_DIAL, wxCommandEvent);

// What the dial field works with. Nothing is owned; every pointer may be null
// (a missing account counts as signed out) and must outlive the panel.
struct DialControlServices {
  mdl::IUserAccount* account = nullptr;
  // Whether a call may be placed now, and the calls after whose first
  // connection the field may take the focus back.
  mdl::ILocalCallManager* localCalls = nullptr;
  // "/general/contact-search-delay-millisecond".
  mdl::ISettingsManager* settings = nullptr;
  // The search delay's clock; null: the program's.
  mdl::ITimerSource* timers = nullptr;
  // Its focus-dial-field command gives the field the focus.
  AbstractView* view = nullptr;
  // The page now shown by the window's tab control; empty, or null returned:
  // the window has none.
  std::function<TabPage*()> currentTabPage;
  // The window's own vote on the dial button for a text while it shows no
  // tab page (a window whose tabs are not tab pages dials through EVT_DIAL);
  // empty: any text that is not blank.
  std::function<bool(const std::wstring& text)> dialable;
  // The contact search's text now, put into the field when it is built.
  std::function<std::wstring()> searchText;
  // Set by a window that has no tab pages and searches at every keystroke
  // (no delay) while no page is shown.
  std::function<void(const std::wstring&)> searchNow;
  // A "Call" button (id kDialButtonId) beside the field.
  bool dialButton = false;
};

// The main windows' dial field: a name to search or a number to call. Typing
// starts a search after a short delay; Enter (or the dial button) searches at
// once and asks the window to dial. Usable only while the user is signed in.
// GUI thread.
class DialControlPanel : public AbstractPanel {
 public:
  static constexpr int kDialButtonId = 6025;
  static constexpr int kTextFieldId = 6026;
  static constexpr unsigned kDefaultSearchDelayMs = 200;
  // After a sign-in, the search runs again for what the field holds.
  static constexpr unsigned kSignedInSearchDelayMs = 1000;
  static constexpr int kMaxLength = 1000;

  DialControlPanel(wxWindow* parent, DialControlServices services);
  ~DialControlPanel() override;

  void ClearText();
  // Raises a text event: the search delay starts.
  void SetText(const std::wstring& text);
  void SetFocus() override;
  // While enabled, the field takes the focus when a call first connects.
  void EnableFocusFromCalls(bool enable);
  Signal<void()>::Connection ConnectOnTextKeyDown(const Signal<void()>::Slot& slot);

  // Whether a dial may be asked for now: signed in, a call may be placed, and
  // the shown tab page agrees to the text (without a page, the window).
  bool CanDial() const;
  // Enter in the field and the dial button.
  void Dial();

  TextCtrlEx* GetTextField() const { return textField_; }
  wxButton* GetDialButton() const { return dialButton_; }
  bool IsSearchPending() const { return searchTimer_ != nullptr; }

 private:
  void CreateControls();
  void OnTextChanged(wxCommandEvent& event);
  void OnStartSearchTimer();
  void OnFocusDialControl();
  void OnNetworkManagerStateChange(const mdl::UserAccountEventPtr& event);
  void OnDialButtonUpdateUI(wxUpdateUIEvent& event);
  void StartSearchTimer(unsigned delayMs);
  void TakeFocusKeepingCaret();
  void SendTextEvent(wxEventType type, const std::wstring& text);
  bool IsSignedIn() const;
  TabPage* CurrentTabPage() const;
  std::wstring Text() const;

  DialControlServices services_;
  TextCtrlEx* textField_ = nullptr;
  wxButton* dialButton_ = nullptr;
  std::wstring hintText_;
  std::unique_ptr<InputFieldFocusHelper> focusHelper_;
  std::unique_ptr<mdl::IOneShotTimer> searchTimer_;
  // Connections last: they end first.
  Signal<void(const mdl::UserAccountEventPtr&)>::Connection accountEventConnection_;
  boost::signals2::scoped_connection viewFocusConnection_;
  Signal<void()>::Connection focusHelperConnection_;
};

}  // namespace gui
