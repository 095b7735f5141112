#include "engine/useraccount/network_loss_call_keeper.h"

#include <utility>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

bool IsIpv6(const std::string& address) { return address.find(':') != std::string::npos; }

}  // namespace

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

void NetworkLossCallKeeper::HoldEndsUntilRegistered() {
  if (awaitingRegistration_) return;
  BLOG_INFO(brisol::log_channel::useraccount)
      << L"NetworkLossCallKeeper: the registration's connection is gone; calls ended meanwhile keep their BYEs "
         L"until the account is registered again";
  awaitingRegistration_ = true;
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
  if (awaitingRegistration_) {
    awaitingRegistration_ = false;
    UpdateHold();
  }
  if (!keeping_) return;
  const bool callsKept = bound_ != nullptr;
  bound_.reset();
  keeping_ = false;
  const std::string before = std::exchange(address_, address);
  // The ends first: a call whose BYE goes is not refreshed.
  UpdateHold();
  if (!callsKept || !calls_.refresh) return;
  // A call's media socket is of the family it was made with: it cannot
  // move to an address of the other one.
  const bool movable = IsIpv6(before) == IsIpv6(address);
  const std::string to = movable ? address : before;
  BLOG_INFO(brisol::log_channel::useraccount) << L"NetworkLossCallKeeper: registered again; calls refreshed at "
                                              << brisol::Utf8ToWide(to) << L" (was " << brisol::Utf8ToWide(before)
                                              << L")" << (movable ? L"" : L", the new address being of another family");
  Guarded(L"refreshing the calls", [&] { calls_.refresh(before, to); });
}

void NetworkLossCallKeeper::GiveUp() {
  // A registration still awaited keeps what it holds (the account restarts
  // its sign-in after a lost registration through here): let go, the BYE
  // of a call hung up just then went over the connection that had just
  // been refused, and the far end stayed in the call.
  if (!keeping_) return;
  const bool callsKept = bound_ != nullptr;
  bound_.reset();
  keeping_ = false;
  // Ended while the way is gone: their BYEs wait for it.
  if (callsKept && calls_.hangUpAll) Guarded(L"ending the calls", calls_.hangUpAll);
  UpdateHold();
}

void NetworkLossCallKeeper::StopAwaitingRegistration() {
  if (!awaitingRegistration_) return;
  awaitingRegistration_ = false;
  UpdateHold();
}

void NetworkLossCallKeeper::UpdateHold() {
  const bool hold = keeping_ || !reachable_ || awaitingRegistration_;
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
