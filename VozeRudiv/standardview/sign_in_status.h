#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/account/sign_in_failure.h"

namespace mdl {
class IOneShotTimer;
class ITimerSource;
class UserAccountEvent;
}  // namespace mdl

namespace gui {

// What the main window's status line says of a sign-in or registration
// that failed: the failure in the user's words and the seconds left until
// the account tries again, counted down once a second. Signing in again or
// logging out clears it. GUI thread.
class SignInStatus {
 public:
  // `changed` runs whenever Text() says something new.
  SignInStatus(mdl::ITimerSource& timers, std::function<void()> changed);
  ~SignInStatus();
  SignInStatus(const SignInStatus&) = delete;
  SignInStatus& operator=(const SignInStatus&) = delete;

  void OnAccountEvent(const mdl::UserAccountEvent& event);

  bool HasFailure() const { return failure_.has_value(); }
  // The status line's text while a failure is held; empty otherwise.
  std::wstring Text() const;
  // -1 when no retry is scheduled or no failure held.
  int SecondsLeft() const { return secondsLeft_; }

 private:
  void Hold(const mdl::SignInFailure& failure);
  void Clear();
  void Tick();

  mdl::ITimerSource& timers_;
  std::function<void()> changed_;
  std::optional<mdl::SignInFailure> failure_;
  int secondsLeft_ = -1;
  std::unique_ptr<mdl::IOneShotTimer> tick_;
};

}  // namespace gui
