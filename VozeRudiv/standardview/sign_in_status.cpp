/*
 * Keeps the last sign-in failure and a countdown to the next try, driven by account events and
 * one-shot timers. A failure event goes to Hold(), which starts the first timer; Tick() then
 * starts the next one while seconds remain. Clear() drops both failure and timer. The owner hears
 * of changes through the callback and reads the text anew.
 */
#include "standardview/sign_in_status.h"

#include "activationdialog/sign_in_rules.h"
#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/account/sign_out_reason.h"
#include "engine/account/user_account_event.h"

namespace gui {

namespace {

constexpr unsigned kSecondMs = 1000;

}  // namespace

SignInStatus::SignInStatus(mdl::ITimerSource& timers, std::function<void()> changed)
    : timers_(timers), changed_(std::move(changed)) {}

// Defined here because the header only forward-declares the timer type that tick_ deletes.
SignInStatus::~SignInStatus() = default;

void SignInStatus::OnAccountEvent(const mdl::UserAccountEvent& event) {
  const bool failed = event.info && event.info->failure.problem != mdl::SignInProblem::None;
  switch (event.kind) {
    case mdl::UserAccountEvent::SignInFailed:
    case mdl::UserAccountEvent::ConfigurationFailed:
      if (failed) Hold(event.info->failure);
      break;
    case mdl::UserAccountEvent::SigningOut:
      if (event.info && event.info->signOutReason == mdl::SignOutUserLogout) {
        Clear();
      } else if (failed) {
        // The registration was lost.
        Hold(event.info->failure);
      }
      break;
    case mdl::UserAccountEvent::SigningIn:
    case mdl::UserAccountEvent::GettingConfiguration:
      // The retry has begun: the failure stays said until it ends.
      if (failure_ && secondsLeft_ != 0) {
        tick_.reset();
        secondsLeft_ = 0;
        if (changed_) changed_();
      }
      break;
    case mdl::UserAccountEvent::SignedIn:
      Clear();
      break;
    default:
      break;
  }
}

std::wstring SignInStatus::Text() const {
  return failure_ ? signin::SignedOutStatusText(*failure_, secondsLeft_) : std::wstring();
}

void SignInStatus::Hold(const mdl::SignInFailure& failure) {
  BLOG_INFO(brisol::log_channel::gui) << L"Sign-in status shown: " << mdl::DescribeSignInFailure(failure);
  failure_ = failure;
  secondsLeft_ = failure.retryInSeconds;
  // A new failure replaces the one held and restarts the countdown, so the old timer must go
  // first.
  tick_.reset();
  if (secondsLeft_ > 0) tick_ = timers_.StartOneShot(kSecondMs, [this] { Tick(); });
  if (changed_) changed_();
}

void SignInStatus::Clear() {
  tick_.reset();
  secondsLeft_ = -1;
  if (!failure_) return;
  BLOG_INFO(brisol::log_channel::gui) << L"Sign-in status cleared";
  failure_.reset();
  if (changed_) changed_();
}

void SignInStatus::Tick() {
  // The timer that runs this goes when it returns.
  const std::unique_ptr<mdl::IOneShotTimer> expired = std::move(tick_);
  if (secondsLeft_ > 0) --secondsLeft_;
  if (secondsLeft_ > 0) tick_ = timers_.StartOneShot(kSecondMs, [this] { Tick(); });
  if (changed_) changed_();
}

}  // namespace gui
