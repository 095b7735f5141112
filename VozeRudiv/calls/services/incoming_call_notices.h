#pragma once

#include <functional>
#include <map>
#include <memory>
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
  // Asks the address books for a number's name: `found` runs with it (once
  // found, on the GUI thread) until the handle it answers is dropped.
  using NameLookup = std::function<std::shared_ptr<void>(const std::wstring& number,
                                                          std::function<void(const std::wstring& name)> found)>;

  // `open` runs when the user clicks on the notification itself. With
  // `lookUp`, a caller who brings no name is named by the address books
  // once they answer, as the call's row names it.
  IncomingCallNotices(mdl::ILocalCallManager& calls, DesktopNotifier& notifier, std::function<void()> open,
                      std::function<bool()> wanted = {}, NameLookup lookUp = {});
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
    // The address books' look-up of a caller without a name, while shown.
    std::shared_ptr<void> lookup;
  };

  void OnAdded(const mdl::ILocalCallChannel::Ptr& call);
  void OnStateChanged(const mdl::ILocalCallChannel::Ptr& call);
  void OnRemoved(const mdl::ILocalCallChannel::Ptr& call);
  void CloseNotice(Watched& watched);
  void LookUpName(const mdl::ILocalCallChannel& call, Watched& watched);

  DesktopNotifier& notifier_;
  std::function<void()> open_;
  std::function<bool()> wanted_;
  NameLookup lookUp_;
  mdl::ILocalCallChannel::ChannelSignal::Connection added_;
  mdl::ILocalCallChannel::ChannelSignal::Connection removed_;
  std::map<std::wstring, Watched> calls_;
};

}  // namespace gui
