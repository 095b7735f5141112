/*
 * Places one outgoing call and times its set-up with a monotonic clock. The signal handlers only
 * store time points and set `stopped`; RunUntil waits on those until the call is answered and
 * heard, ends, is interrupted or runs out of time. The figures are printed only when all the time
 * points exist, and a call still up is hung up before returning.
 */
#include "call_timing.h"

#include <iomanip>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "first_sound_playout.h"
#include "main_loop.h"
#include "resip/name_addr.h"
#include "sip_manager/session.h"

namespace demo {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

bool TimedCall(mdl::IUserAccount& account, const std::string& target, FirstSoundPlayout::Note& playout,
               std::chrono::seconds limit, const bool& interrupted) {
  mdl::ILocalCallManager* calls = account.GetLocalCallManager();
  if (!calls) {
    std::cout << "call: the account places no calls" << std::endl;
    return false;
  }
  // Empty means the step has not happened; the verdict and the messages below rest on that.
  std::optional<Clock::time_point> invited;
  std::optional<Clock::time_point> answered;
  bool stopped = false;
  boost::shared_ptr<mdl::Session> session;
  Signal<void(const resip::SipMessage&)>::Connection okConnection;
  mdl::ILocalCallChannel::Ptr channel;
  // The session exists once the INVITE went to the stack; the 200 comes
  // through the loop later, so watching from here on misses none.
  const auto watchSession = [&] {
    // Runs on every state change, so once the session is held it returns at once and the INVITE
    // time is never overwritten.
    if (session || !channel || !(session = channel->GetSession())) return;
    invited = Clock::now();
    okConnection = session->SigOutgoingConnected.Connect([&](const resip::SipMessage&) {
      answered = Clock::now();
      // Armed only at the answer, so that earlier sound does not count as the first.
      playout.Arm();
    });
  };

  // What the program's dial field takes: a bare number or name is a user
  // of the account's own domain.
  resip::NameAddr address;
  try {
    const boost::shared_ptr<mdl::IRemoteSettings> remote = account.GetRemoteSettings();
    address = mdl::MakeDialUri(brisol::Utf8ToWide(target), remote ? remote->GetDomain(L"") : std::wstring());
  } catch (const std::invalid_argument&) {
    std::cout << "call: cannot call " << target << ": not a number or SIP address" << std::endl;
    return false;
  }
  // Taken before CreateOutgoing, so the time spent inside that call is part of the figures.
  const Clock::time_point created = Clock::now();
  try {
    channel = calls->CreateOutgoing(address, false);
  } catch (const std::exception& e) {
    std::cout << "call: cannot call " << target << ": " << e.what() << std::endl;
    return false;
  }
  if (!channel) {
    std::cout << "call: the account refused to call " << target << std::endl;
    return false;
  }
  const auto states = channel->ConnectOnStateChanged([&](mdl::ILocalCallChannel::Ptr) { watchSession(); });
  const auto stoppedConnection = channel->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
  // The session may already exist before the state handler was connected, and no further change
  // need announce it.
  watchSession();
  const auto deadline = Clock::now() + limit;
  RunUntil([&] { return interrupted || stopped || (answered && playout.FirstSound()); }, deadline);

  const std::optional<Clock::time_point> sound = playout.FirstSound();
  // Judged by what was reached, not by how the wait ended: a call that stopped after its first
  // sound still counts.
  const bool ok = invited && answered && sound;
  if (ok) {
    // With the INVITE at 40 ms, the 200 at 240 and sound at 300, this prints 40.0, 200.0 and
    // 300.0: the last figure spans the whole set-up.
    std::cout << std::fixed << std::setprecision(1) << "call timing: create to INVITE " << Ms(created, *invited)
              << " ms, INVITE to 200 " << Ms(*invited, *answered) << " ms, create to first sound "
              << Ms(created, *sound) << " ms" << std::endl;
  } else {
    std::cout << "call: " << (stopped ? "ended" : interrupted ? "interrupted" : "timed out") << " before "
              << (!answered ? "the answer" : "the first sound") << std::endl;
  }
  // Also reached after a time-out or Ctrl+C; `interrupted` is left out of this wait, so the
  // hang-up still gets its ten seconds.
  if (!stopped) {
    channel->Hangup();
    RunUntil([&] { return stopped; }, Clock::now() + std::chrono::seconds(10));
  }
  okConnection.reset();
  return ok;
}

}  // namespace demo
