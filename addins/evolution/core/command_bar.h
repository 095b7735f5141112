#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brisolutils/timer_source.h"
#include "core/contact_record.h"
#include "core/program_link.h"

namespace pellwick {

class App;
struct UserMessage;

// A button of one of the bar's menus: what it shows and what a click hands
// back.
struct BarButton {
  std::wstring caption;
  std::wstring tag;
  bool operator==(const BarButton&) const = default;
};

// The widgets of one call bar, as the mail client's window draws them.
class IBarView {
 public:
  virtual ~IBarView() = default;
  virtual void SetStatusPicture(bool signedIn) = 0;
  virtual void SetStatusTooltip(const std::wstring& text) = 0;
  virtual void SetNumbersCaption(const std::wstring& text) = 0;
  virtual void SetNumberButtons(const std::vector<BarButton>& buttons) = 0;
  virtual void SetNumbersEnabled(bool enabled) = 0;
  virtual void SetAnswerPlaceButtons(const std::vector<BarButton>& buttons) = 0;
  virtual void SetAnswerPlacesCaption(const std::wstring& text) = 0;
  virtual void SetAnswerPlacesVisible(bool visible) = 0;
  virtual void SetAnswerPlacesEnabled(bool enabled) = 0;
  virtual void SetBarVisible(bool visible) = 0;
  virtual bool IsBarVisible() const = 0;
  virtual void ShowMessage(const UserMessage& message) = 0;
};

// The call bar of one mail-client window: a status button that starts the
// program, a "Call:" menu with the current contact's numbers, a "Call with"
// menu of the program's answer places. Refreshes from the program every
// 5000 ms, and touches the widgets only where something changed. Keeps its
// visibility per kind of window ("explorer", "inspector") and the chosen
// answer place for all windows in the user's settings. Mail-client thread.
class CommandBar {
 public:
  static constexpr unsigned kRefreshMs = 5000;

  CommandBar(App& app, IProgramLink& program, mdl::ITimerSource& timers, IBarView& view,
             std::function<void()> launchProgram);
  ~CommandBar();
  CommandBar(const CommandBar&) = delete;
  CommandBar& operator=(const CommandBar&) = delete;

  void Init(const std::string& sectionKind);
  void SetContact(const std::optional<ContactRecord>& contact);
  void Refresh(bool force);
  // Stores the bar's choices; a failed write is dropped.
  void Close();

  void OnStatusButtonClick();
  void OnNumberClick(const std::wstring& tag, const std::wstring& caption);
  void OnAnswerPlaceClick(const std::wstring& tag, const std::wstring& caption);

  bool SignedIn() const { return signedIn_; }
  const std::wstring& ChosenAnswerPlaceType() const { return chosenType_; }

 private:
  void Refreshed(const ProgramState& state, bool force);
  void ScheduleRefresh();
  void RebuildAnswerPlaces();
  void UpdateAnswerPlaceCaption();
  void UpdateStatusTooltip();
  void UpdateEnabled();
  void RestorePosition();
  void SavePosition();
  std::string Section() const { return "commandbar/" + sectionKind_; }

  App& app_;
  IProgramLink& program_;
  mdl::ITimerSource& timers_;
  IBarView& view_;
  std::function<void()> launchProgram_;

  std::string sectionKind_;
  std::unique_ptr<mdl::IOneShotTimer> refreshTimer_;
  std::optional<ContactRecord> contact_;
  bool signedIn_ = false;
  bool refreshing_ = false;
  bool forcePending_ = false;
  std::vector<AnswerPlace> answerPlaces_;
  std::wstring chosenType_;
  // Answers that arrive after Close or destruction find this false.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellwick
