#include "headset/plantronics/vozerudiv_call_events.h"

#include <limits>
#include <stdexcept>

#include "brisolutils/execution_time_logger.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "headset/plantronics/call.h"

namespace plantronics {

namespace {

void Trace(const wchar_t* line) { BLOG_TRACE(brisol::log_channel::headset) << line; }

void TraceFailure(const wchar_t* text, std::int32_t result) {
  if (result != 0) BLOG_TRACE(brisol::log_channel::headset) << text << result;
}

}  // namespace

std::optional<std::int32_t> CallNumber(const std::string& callId) {
  if (callId.empty() || callId.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : callId) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

VozerudivCallEvents::VozerudivCallEvents(std::shared_ptr<ControlGate> gate) : gate_(std::move(gate)) {}

VozerudivCallEvents::~VozerudivCallEvents() = default;

std::shared_ptr<Call> VozerudivCallEvents::createCall(const std::string& callId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = calls_.find(callId);
  if (found != calls_.end()) return found->second;
  const auto number = CallNumber(callId);
  if (!number) throw std::invalid_argument("the call id is not a call number: '" + callId + "'");
  auto call = std::make_shared<Call>(*number);
  calls_.emplace(callId, call);
  BLOG_INFO(brisol::log_channel::headset) << L"Call " << brisol::Utf8ToWide(callId) << L" created";
  return call;
}

std::shared_ptr<Contact> VozerudivCallEvents::createContact(const std::string& callId) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = contacts_.find(callId);
  if (found != contacts_.end()) return found->second;
  const auto number = CallNumber(callId);
  if (!number) throw std::invalid_argument("the call id is not a call number: '" + callId + "'");
  auto contact = std::make_shared<Contact>(*number);
  contacts_.emplace(callId, contact);
  BLOG_DEBUG(brisol::log_channel::headset) << L"Contact " << brisol::Utf8ToWide(callId) << L" created";
  return contact;
}

template <typename Act>
void VozerudivCallEvents::WithControl(const std::string& callId, Act&& act) {
  const std::string label = "callId=" + callId;
  brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::debug,
                                              brisol::log_channel::headset, label.c_str());
  std::lock_guard<std::mutex> lock(gate_->mutex);
  if (!gate_->control) return;
  try {
    act(*gate_->control);
  } catch (const std::invalid_argument& e) {
    // The headset is not told of a call it could not tell apart from others.
    BLOG_ERROR(brisol::log_channel::headset) << L"Call event dropped: " << brisol::Utf8ToWide(e.what());
  }
}

void VozerudivCallEvents::onCalling(const std::string& callId) {
  WithControl(callId, [&](spokes::IHeadsetControl& control) {
    auto contact = createContact(callId);
    auto call = createCall(callId);
    Trace(L"headsetCntrl_->outgoingCall()");
    TraceFailure(L"Error when calling outgoingCall: ", control.outgoingCall(call.get(), contact.get(), 0));
  });
}

void VozerudivCallEvents::onRinging(const std::string& callId) {
  WithControl(callId, [&](spokes::IHeadsetControl& control) {
    auto contact = createContact(callId);
    auto call = createCall(callId);
    Trace(L"headsetCntrl_->incomingCall()");
    TraceFailure(L"Error when calling incomingCall: ", control.incomingCall(call.get(), contact.get(), 0));
  });
}

void VozerudivCallEvents::onConnected(const std::string& callId) {
  WithControl(callId, [&](spokes::IHeadsetControl& control) {
    bool known;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      known = calls_.count(callId) != 0;
    }
    if (!known) {
      BLOG_DEBUG(brisol::log_channel::headset) << L"Call " << brisol::Utf8ToWide(callId)
                                               << L" doesn't exist. We call insertCall() to create it.";
      auto contact = createContact(callId);
      auto call = createCall(callId);
      Trace(L"headsetCntrl_->insertCall()");
      control.insertCall(call.get(), contact.get());
      Trace(L"headsetCntrl_->setAudioRoute()");
      control.setAudioRoute(call.get(), 0);
    }
    auto call = createCall(callId);
    Trace(L"headsetCntrl_->answeredCall()");
    TraceFailure(L"Error when calling answeredCall: ", control.answeredCall(call.get()));
  });
}

void VozerudivCallEvents::onOnHold(const std::string& callId) {
  WithControl(callId, [&](spokes::IHeadsetControl& control) {
    auto call = createCall(callId);
    Trace(L"headsetCntrl_->holdCall()");
    control.holdCall(call.get());
  });
}

void VozerudivCallEvents::onResuming(const std::string& callId) {
  WithControl(callId, [&](spokes::IHeadsetControl& control) {
    auto call = createCall(callId);
    Trace(L"headsetCntrl_->resumeCall()");
    control.resumeCall(call.get());
  });
}

void VozerudivCallEvents::onTransferring(const std::string& callId) {
  WithControl(callId, [&](spokes::IHeadsetControl& control) {
    auto call = createCall(callId);
    Trace(L"headsetCntrl_->Transferring()");
    control.holdCall(call.get());
  });
}

void VozerudivCallEvents::onTerminated(const std::string& callId) {
  WithControl(callId, [&](spokes::IHeadsetControl& control) {
    auto call = createCall(callId);
    Trace(L"headsetCntrl_->terminateCall()");
    TraceFailure(L"Error when calling terminatecall: ", control.terminateCall(call.get()));
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.erase(callId);
    contacts_.erase(callId);
  });
}

void VozerudivCallEvents::onSystemMicMuteChanged(bool muted) {
  std::lock_guard<std::mutex> lock(gate_->mutex);
  if (!gate_->control) return;
  BLOG_TRACE(brisol::log_channel::headset) << L"headsetCntrl_->muteCall(" << (muted ? 1 : 0) << L")";
  gate_->control->muteCall(muted);
}

}  // namespace plantronics
