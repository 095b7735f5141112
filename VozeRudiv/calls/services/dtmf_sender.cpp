/*
 * Holds the digits dialled after a number until their call connects, then plays them as tones with
 * pauses between. Digits wait in one map under the call's id and move to a second when the call is
 * reported connected. From there Continue sends tones up to the next pause and is called again by
 * a timer for the rest. The end of a call clears it from both maps.
 */
#include "calls/services/dtmf_sender.h"

#include <cwctype>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/call/ilocal_call_manager.h"

namespace gui {

namespace {

// The tone of a character; -1 for a pause, -2 for one that is skipped.
int ToneOf(wchar_t c) {
  // L'7' gives 7; the tones above 9 stand for the two signs.
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c == L'*') return 10;
  if (c == L'#') return 11;
  if (c == L'p' || c == L',') return -1;
  return -2;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Just the text is lowered, so the prefix has to be given in lower case.
    if (static_cast<wchar_t>(std::towlower(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

DtmfSender::DtmfSender(mdl::ILocalCallManager& calls, mdl::ITimerSource& timers) : timers_(timers) {
  stateConnection_ =
      calls.ConnectOnCallStateChanged([this](const mdl::ILocalCallChannel::Ptr& c) { OnCallStateChanged(c); });
  terminatedConnection_ =
      calls.ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr& c) { OnCallTerminated(c); });
}

DtmfSender::~DtmfSender() = default;

std::pair<std::wstring, std::wstring> DtmfSender::SplitDialString(const std::wstring& text) {
  std::size_t start = 0;
  for (const wchar_t* scheme : {L"tel:", L"callto:"}) {
    if (StartsWith(text, scheme)) start = std::wstring(scheme).size();
  }
  // "callto://1234"
  while (start < text.size() && text[start] == L'/') ++start;
  const std::size_t cut = text.find_first_of(L"p,", start);
  // A text that begins with a pause has no number before it and stays whole.
  if (cut == std::wstring::npos || cut == start) return {text, std::wstring()};
  // Only a number: digits, "+", "*", "#" and the usual separators before the cut.
  for (std::size_t i = start; i < cut; ++i) {
    const wchar_t c = text[i];
    if (!(std::iswdigit(c) || c == L'+' || c == L'*' || c == L'#' || c == L'-' || c == L' ' || c == L'(' ||
          c == L')' || c == L'.')) {
      return {text, std::wstring()};
    }
  }
  // The pause character stays with the digits, so its wait comes before the first tone.
  return {text.substr(0, cut), text.substr(cut)};
}

void DtmfSender::QueueDtmfString(const mdl::ILocalCallChannel::Ptr& call, const std::wstring& digits) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::general) << L"Queue DTMF string for channel " << call->GetId() << L" : " << digits;
  // Sending starts from a state change that finds the call connected, not from here.
  pendingDigits_[call->GetId()] = digits;
}

bool DtmfSender::HasPending(const std::wstring& callId) const {
  return pendingDigits_.count(callId) > 0 || playing_.count(callId) > 0;
}

void DtmfSender::OnCallStateChanged(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call State Changed: " << call->GetId();
  if (call->GetState() != mdl::ILocalCallChannel::StateConnected) return;
  auto it = pendingDigits_.find(call->GetId());
  if (it == pendingDigits_.end()) return;
  Playing& playing = playing_[call->GetId()];
  playing.call = call;
  playing.rest = it->second;
  playing.pause.reset();
  // Taken out of the queue so that a later report of the connected state does not send the digits
  // again.
  pendingDigits_.erase(it);
  Continue(call->GetId());
}

void DtmfSender::Continue(const std::wstring& callId) {
  auto it = playing_.find(callId);
  if (it == playing_.end()) return;
  Playing& playing = it->second;
  // If the call no longer exists, the loop does not run and the entry is dropped.
  mdl::ILocalCallChannel::Ptr call = playing.call.lock();
  std::size_t i = 0;
  for (; call && i < playing.rest.size(); ++i) {
    const int tone = ToneOf(playing.rest[i]);
    if (tone == -1) {
      // The pause is cut off before the timer starts, so the next round begins behind it. With
      // "12p,3" tones 1 and 2 go at once, two pauses follow, and 3 goes after about four seconds.
      playing.rest.erase(0, i + 1);
      // The id is captured by value and looked up again, since the call may end during the pause.
      playing.pause = timers_.StartOneShot(kPauseMs, [this, callId] { Continue(callId); });
      return;
    }
    // A tone the call cannot send now is gone; the rest still goes.
    if (tone >= 0) call->SendDtmf(tone);
  }
  playing_.erase(it);
}

void DtmfSender::OnCallTerminated(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Terminated: " << call->GetId();
  pendingDigits_.erase(call->GetId());
  playing_.erase(call->GetId());
}

}  // namespace gui
