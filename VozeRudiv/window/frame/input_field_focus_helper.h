#pragma once

#include <list>
#include <string>
#include <utility>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"

namespace gui {

// Asks for the focus on a window's input field when a call first connects,
// so that the user can type tone digits at once. Follows each call the local
// call manager announces from its creation until its first connection or its
// end; it moves no focus itself. GUI thread.
class InputFieldFocusHelper {
 public:
  typedef Signal<void()> FocusSignal;

  explicit InputFieldFocusHelper(mdl::ILocalCallManager& calls);
  ~InputFieldFocusHelper();
  InputFieldFocusHelper(const InputFieldFocusHelper&) = delete;
  InputFieldFocusHelper& operator=(const InputFieldFocusHelper&) = delete;

  FocusSignal::Connection ConnectFocusRequest(const FocusSignal::Slot& slot) { return focusRequest_.Connect(slot); }

  // One watched call. It may be released from inside its own notification,
  // so it keeps itself alive until that has returned.
  class CallHolder : public boost::enable_shared_from_this<CallHolder> {
   public:
    explicit CallHolder(const mdl::ILocalCallChannel::Ptr& channel);
    boost::signals2::connection ConnectConnected(const std::function<void(mdl::ILocalCallChannel::Ptr)>& slot) {
      return connected_.connect(slot);
    }
    const std::wstring& GetCallId() const { return callId_; }

   private:
    void OnStateChanged();

    mdl::ILocalCallChannel::Ptr channel_;
    boost::signals2::signal<void(mdl::ILocalCallChannel::Ptr)> connected_;
    std::wstring callId_;
    mdl::ILocalCallChannel::ChannelSignal::Connection stateConnection_;
  };

 private:
  void OnCallCreated(const mdl::ILocalCallChannel::Ptr& channel);
  void OnCallConnected(const mdl::ILocalCallChannel::Ptr& channel);
  void OnCallTerminated(const mdl::ILocalCallChannel::Ptr& channel);
  void RemoveCall(const mdl::ILocalCallChannel::Ptr& channel);

  FocusSignal focusRequest_;
  std::list<std::pair<boost::signals2::connection, boost::shared_ptr<CallHolder>>> calls_;
  mdl::ILocalCallManager::ChannelSignal::Connection createdConnection_;
  mdl::ILocalCallManager::ChannelSignal::Connection terminatedConnection_;
};

}  // namespace gui
