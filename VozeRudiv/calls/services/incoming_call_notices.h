#pragma once

#include <functional>
#include <map>
#include <string>

#include "calls/services/desktop_notifier.h"
#include "engine/call/ilocal_call_channel.h"

namespace mdl {
class ILocalCallManager;
}

namespace gui {

// Shows each ringing incoming call on the desktop, with Answer and Decline,
// until it stops ringing or ends. GUI thread.
// `wanted` says, as a call starts to ring, whether the desktop should show
// it (the program's window is not in front); none: always.
class IncomingCallNotices {
 public:
  // `open` runs when the user clicks on the notification itself.
  IncomingCallNotices(mdl::ILocalCallManager& calls, DesktopNotifier& notifier, std::function<void()> open,
                      std::function<bool()> wanted = {});
  ~IncomingCallNotices();
  IncomingCallNotices(const IncomingCallNotices&) = delete;
  IncomingCallNotices& operator=(const IncomingCallNotices&) = delete;

  // The name or number the notification names the caller by.
  static std::wstring CallerOf(const mdl::ILocalCallChannel& call);

 private:
  struct Watched {
    mdl::ILocalCallChannel::ChannelSignal::Connection state;
    DesktopNotifier::Id notice = 0;
    // Asked once, when the call started to ring.
    bool decided = false;
  };

  void OnAdded(const mdl::ILocalCallChannel::Ptr& call);
  void OnStateChanged(const mdl::ILocalCallChannel::Ptr& call);
  void OnRemoved(const mdl::ILocalCallChannel::Ptr& call);
  void CloseNotice(Watched& watched);

  DesktopNotifier& notifier_;
  std::function<void()> open_;
  std::function<bool()> wanted_;
  mdl::ILocalCallChannel::ChannelSignal::Connection added_;
  mdl::ILocalCallChannel::ChannelSignal::Connection removed_;
  std::map<std::wstring, Watched> calls_;
};

}  // namespace gui
