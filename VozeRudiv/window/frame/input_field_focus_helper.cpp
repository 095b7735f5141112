/*
 * Watches local calls and emits one focus request when a call reaches the connected state. The
 * call manager's signals add and remove entries in a list; each entry pairs a holder, which
 * listens to its channel, with the connection that leads back here. An entry goes at the first
 * connection or at the call's end, whichever comes first.
 */
#include "window/frame/input_field_focus_helper.h"

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"

namespace gui {

InputFieldFocusHelper::InputFieldFocusHelper(mdl::ILocalCallManager& calls) {
  createdConnection_ = calls.ConnectOnChannelAdded([this](mdl::ILocalCallChannel::Ptr c) { OnCallCreated(c); });
  terminatedConnection_ =
      calls.ConnectOnChannelRemoved([this](mdl::ILocalCallChannel::Ptr c) { OnCallTerminated(c); });
}

InputFieldFocusHelper::~InputFieldFocusHelper() {
  // The slots capture a bare this, so the manager is cut off before the list is emptied.
  createdConnection_.reset();
  terminatedConnection_.reset();
  // Cut explicitly, because a holder that is just notifying keeps itself alive beyond the list.
  for (auto& entry : calls_) entry.first.disconnect();
  calls_.clear();
}

InputFieldFocusHelper::CallHolder::CallHolder(const mdl::ILocalCallChannel::Ptr& channel)
    : channel_(channel), callId_(channel->GetId()) {
  stateConnection_ = channel->ConnectOnStateChanged([this](mdl::ILocalCallChannel::Ptr) { OnStateChanged(); });
}

void InputFieldFocusHelper::CallHolder::OnStateChanged() {
  if (channel_->GetState() == mdl::ILocalCallChannel::StateConnected) {
    // The listener may release this holder.
    const auto self = shared_from_this();
    const auto channel = channel_;
    connected_(channel);
  }
}

void InputFieldFocusHelper::OnCallCreated(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Call Created";
  auto holder = boost::make_shared<CallHolder>(channel);
  auto connection = holder->ConnectConnected([this](mdl::ILocalCallChannel::Ptr c) { OnCallConnected(c); });
  calls_.emplace_back(connection, holder);
}

void InputFieldFocusHelper::OnCallConnected(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Call Connected";
  // Removed before the request goes out, so a call that is held and connects again asks for no
  // second focus.
  RemoveCall(channel);
  focusRequest_();
}

void InputFieldFocusHelper::OnCallTerminated(const mdl::ILocalCallChannel::Ptr& channel) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle Call Terminated";
  RemoveCall(channel);
  BLOG_TRACE(brisol::log_channel::gui) << L"Removed channel " << channel->GetId();
}

// Finds the entry by call id. An unknown id changes nothing, which is the normal case when a call
// ends after it had connected.
void InputFieldFocusHelper::RemoveCall(const mdl::ILocalCallChannel::Ptr& channel) {
  const std::wstring id = channel->GetId();
  for (auto it = calls_.begin(); it != calls_.end(); ++it) {
    if (it->second->GetCallId() == id) {
      it->first.disconnect();
      calls_.erase(it);
      return;
    }
  }
}

}  // namespace gui
