/*
 * Drives one window's call bar: it polls the program, keeps the last known state and pushes
 * changes to the view. Init draws a signed-out bar, asks for the state at once and starts a timer
 * that rearms itself. Each answer passes through Refreshed, which updates texts, answer places,
 * picture and enabling. Clicks go to the program with the chosen answer place, and Close stops the
 * timer and stores the choices. Callbacks share alive_, so a late answer does not touch a bar that
 * is closed or gone.
 */
#include "core/command_bar.h"

#include "core/app.h"
#include "core/call_messages.h"
#include "core/text.h"

namespace pellwick {

namespace {
constexpr char kSharedSection[] = "commandbar";
}

CommandBar::CommandBar(App& app, IProgramLink& program, mdl::ITimerSource& timers, IBarView& view,
                       std::function<void()> launchProgram)
    : app_(app), program_(program), timers_(timers), view_(view), launchProgram_(std::move(launchProgram)) {}

CommandBar::~CommandBar() { *alive_ = false; }

void CommandBar::Init(const std::string& sectionKind) {
  // Set first, because RestorePosition builds its section name from it, such as
  // "commandbar/explorer".
  sectionKind_ = sectionKind;
  UpdateStatusTooltip();
  view_.SetStatusPicture(false);
  SetContact(std::nullopt);
  view_.SetAnswerPlacesVisible(false);
  Refresh(true);
  RestorePosition();
  ScheduleRefresh();
}

void CommandBar::ScheduleRefresh() {
  // The timer is one-shot, so each firing starts the next. Assigning refreshTimer_ destroys the
  // timer whose function is still running, which the timer source has to allow.
  refreshTimer_ = timers_.StartOneShot(kRefreshMs, [this] {
    Refresh(false);
    ScheduleRefresh();
  });
}

void CommandBar::SetContact(const std::optional<ContactRecord>& contact) {
  // A contact without a FileAs text is treated as no contact, since the caption is made from it.
  if (contact && !contact->FileAs.empty()) {
    contact_ = contact;
    view_.SetNumbersCaption(FormatText(app_.GetText(101), contact_->FileAs));
    std::vector<BarButton> buttons;
    for (const std::wstring& number : CallableNumbers(*contact_)) {
      // Tags count from 1: the size is read before the push, so the first button gets "1".
      buttons.push_back({number, std::to_wstring(buttons.size() + 1)});
    }
    view_.SetNumberButtons(buttons);
  } else {
    // The old numbers stay in the menu, which is disabled below.
    contact_.reset();
    view_.SetNumbersCaption(app_.GetText(102));
  }
  UpdateEnabled();
}

void CommandBar::Refresh(bool force) {
  // A forced request made while a question is open is remembered here and honoured by the answer
  // to that question.
  forcePending_ = forcePending_ || force;
  // One question at a time: a program slower than the period is not asked
  // again before it answered (or the request gave up).
  if (refreshing_) return;
  // Set before the call, so an answer delivered from within QueryState still clears it.
  refreshing_ = true;
  program_.QueryState([this, alive = alive_](const ProgramState& state) {
    // Tested before any member is used, as this may no longer exist; the lambda's own copy of
    // alive keeps the flag itself valid.
    if (!*alive) return;
    refreshing_ = false;
    const bool forced = forcePending_;
    forcePending_ = false;
    Refreshed(state, forced);
  });
}

void CommandBar::Refreshed(const ProgramState& state, bool force) {
  const bool wasSignedIn = signedIn_;
  signedIn_ = state.signedIn;
  try {
    if (signedIn_) {
      if (state.texts && app_.SetTexts(*state.texts)) {
        // SetContact takes a reference and assigns or resets contact_, so it gets a copy. The call
        // redraws the caption in the new texts.
        const std::optional<ContactRecord> kept = contact_;
        SetContact(kept);
        UpdateStatusTooltip();
      }
      if (state.answerPlaces) {
        // Equal when the labels are, in order: a changed address alone
        // rebuilds nothing.
        const auto& places = *state.answerPlaces;
        bool same = places.size() == answerPlaces_.size();
        for (std::size_t i = 0; same && i < places.size(); ++i) same = places[i].label == answerPlaces_[i].label;
        if (!same) {
          answerPlaces_ = places;
          RebuildAnswerPlaces();
        }
      }
    }
    // A forced refresh sets the picture even when the sign-in state did not change.
    if (force || wasSignedIn != signedIn_) view_.SetStatusPicture(signedIn_);
    UpdateEnabled();
  } catch (const std::exception&) {
    // A settings file that cannot be written: the rest of this refresh is
    // skipped, the next one tries again.
  }
}

void CommandBar::RebuildAnswerPlaces() {
  if (answerPlaces_.empty()) {
    view_.SetAnswerPlaceButtons({});
    view_.SetAnswerPlacesVisible(false);
    return;
  }
  std::vector<BarButton> buttons;
  for (const AnswerPlace& place : answerPlaces_) {
    buttons.push_back({FormatText(app_.GetText(103), place.label), place.type});
  }
  view_.SetAnswerPlaceButtons(buttons);
  UpdateAnswerPlaceCaption();
  view_.SetAnswerPlacesVisible(true);
}

void CommandBar::UpdateAnswerPlaceCaption() {
  if (answerPlaces_.empty()) return;
  // The first place's label stays when no place has the chosen type.
  std::wstring label = answerPlaces_.front().label;
  for (const AnswerPlace& place : answerPlaces_) {
    if (place.type == chosenType_) {
      label = place.label;
      break;
    }
  }
  view_.SetAnswerPlacesCaption(FormatText(app_.GetText(103), label));
}

void CommandBar::UpdateStatusTooltip() {
  view_.SetStatusTooltip(FormatText(app_.GetText(100), app_.GetApplicationName()));
}

void CommandBar::UpdateEnabled() {
  view_.SetNumbersEnabled(signedIn_ && contact_.has_value());
  view_.SetAnswerPlacesEnabled(signedIn_);
}

void CommandBar::OnStatusButtonClick() {
  if (launchProgram_) launchProgram_();
}

void CommandBar::OnNumberClick(const std::wstring& /*tag*/, const std::wstring& caption) {
  // The caption is the number to call; the tag is just its position in the menu.
  program_.PlaceCall(caption, chosenType_, [this, alive = alive_](CallOutcome outcome) {
    if (!*alive) return;
    if (const auto message = MessageForBarCall(outcome, app_)) view_.ShowMessage(*message);
  });
}

void CommandBar::OnAnswerPlaceClick(const std::wstring& tag, const std::wstring& /*caption*/) {
  // Held in memory until Close writes it to the user's settings.
  chosenType_ = tag;
  UpdateAnswerPlaceCaption();
}

void CommandBar::RestorePosition() {
  // Where the bar sits is the mail client's own layout; what it keeps is
  // whether it shows and the chosen answer place.
  app_.GetUserSettings().GetString(kSharedSection, "answer_place_type", L"", chosenType_);
  // A bar with no stored choice is shown.
  int visible = 1;
  app_.GetUserSettings().GetInt(Section(), "visible", 1, visible);
  view_.SetBarVisible(visible != 0);
}

void CommandBar::SavePosition() {
  UserSettings& settings = app_.GetUserSettings();
  settings.SetInt(Section(), "position_was_saved", 1);
  settings.SetInt(Section(), "visible", view_.IsBarVisible() ? 1 : 0);
  settings.SetString(kSharedSection, "answer_place_type", chosenType_);
  settings.Flush();
}

void CommandBar::Close() {
  // Stopped first, so no new refresh starts during closing. The view must still exist, because
  // SavePosition asks it whether the bar shows.
  refreshTimer_.reset();
  try {
    SavePosition();
  } catch (const PellwickException&) {
  }
  *alive_ = false;
}

}  // namespace pellwick
