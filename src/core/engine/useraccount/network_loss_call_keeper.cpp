#include "engine/useraccount/network_loss_call_keeper.h"

#include <utility>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

NetworkLossCallKeeper::NetworkLossCallKeeper(Calls calls, ITimerSource& timers, unsigned boundMs)
    : calls_(std::move(calls)), timers_(timers), boundMs_(boundMs) {}

NetworkLossCallKeeper::~NetworkLossCallKeeper() {
  bound_.reset();
  if (held_ && calls_.holdEnds) Guarded(L"letting go of the calls' ends", [this] { calls_.holdEnds(false); });
}

void NetworkLossCallKeeper::OnNetworkCheck(bool reachable, const std::string& address) {
  reachable_ = reachable;
  if (reachable && !keeping_) address_ = address;
  UpdateHold();
}

void NetworkLossCallKeeper::KeepCalls() {
  if (keeping_) return;
  BLOG_INFO(brisol::log_channel::useraccount) << L"NetworkLossCallKeeper: the network is gone; calls are kept for "
                                              << boundMs_ << L" ms";
  keeping_ = true;
  bound_ = timers_.StartOneShot(boundMs_, [this] { OnBoundPassed(); });
  UpdateHold();
}

void NetworkLossCallKeeper::OnBoundPassed() {
  BLOG_WARNING(brisol::log_channel::useraccount)
      << L"NetworkLossCallKeeper: the network did not come back in time; the calls end";
  // Their BYEs stay held until the account is registered again.
  if (calls_.hangUpAll) Guarded(L"ending the calls", calls_.hangUpAll);
  bound_.reset();
}

void NetworkLossCallKeeper::Resume(const std::string& address) {
  if (!keeping_) return;
  const bool callsKept = bound_ != nullptr;
  bound_.reset();
  keeping_ = false;
  const std::string before = std::exchange(address_, address);
  // The ends first: a call whose BYE goes is not refreshed.
  UpdateHold();
  if (!callsKept || !calls_.refresh) return;
  BLOG_INFO(brisol::log_channel::useraccount) << L"NetworkLossCallKeeper: registered again; calls refreshed from "
                                              << brisol::Utf8ToWide(address) << L" (was "
                                              << brisol::Utf8ToWide(before) << L")";
  Guarded(L"refreshing the calls", [&] { calls_.refresh(before, address); });
}

void NetworkLossCallKeeper::GiveUp() {
  if (!keeping_) return;
  const bool callsKept = bound_ != nullptr;
  bound_.reset();
  keeping_ = false;
  // Ended while the way is gone: their BYEs wait for it.
  if (callsKept && calls_.hangUpAll) Guarded(L"ending the calls", calls_.hangUpAll);
  UpdateHold();
}

void NetworkLossCallKeeper::UpdateHold() {
  const bool hold = keeping_ || !reachable_;
  if (hold == held_) return;
  held_ = hold;
  if (calls_.holdEnds) Guarded(L"holding the calls' ends", [this] { calls_.holdEnds(held_); });
}

void NetworkLossCallKeeper::Guarded(const wchar_t* what, const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::useraccount) << L"NetworkLossCallKeeper: failed " << what;
    LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
  }
}

}  // namespace mdl
