#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui {

// Notifications on the desktop through its notification server
// (org.freedesktop.Notifications on the session bus): an incoming call with
// Answer and Decline, and plain notices. Only the server's own signals are
// taken: a signal of the same name from any other sender on the bus is not
// heard. Without a session bus or a server nothing shows and nothing fails.
// Create, use and destroy on the GUI thread; the reports arrive there.
class DesktopNotifier {
 public:
  // A notification of this notifier; 0 is none.
  using Id = std::uint64_t;
  struct Actions {
    // The user chose the action (and the notification is gone).
    std::function<void()> answer;
    std::function<void()> decline;
    // A click on the notification itself.
    std::function<void()> open;
  };

  // `applicationName` is shown as the sender; `desktopEntry` names the
  // program's .desktop file (without ".desktop") so the desktop finds its icon.
  DesktopNotifier(std::wstring applicationName, std::wstring desktopEntry);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // "<caller> is calling", kept until closed (no time-out), urgent.
  Id ShowIncomingCall(const std::wstring& caller, const std::wstring& details, Actions actions);
  // The shown call's notification names the caller so from now on (its
  // actions stay); nothing once it is closed.
  void RenameIncomingCall(Id id, const std::wstring& caller);
  // A notice that goes by itself after the server's usual time.
  Id ShowNotice(const std::wstring& summary, const std::wstring& body);
  // Takes it off the desktop; its actions are not run any more.
  void Close(Id id);
  // The notifications shown and not closed yet.
  std::size_t OpenCount() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace gui
