#pragma once

namespace mdl {

// The main window as the feature manager drives it: the program builds and
// owns the windows (each window owns itself and is closed, not deleted), the
// feature manager decides which runs and in which layout. GUI thread.
class IViewHost {
 public:
  enum WindowKind { NoWindow = 0, StandardWindow = 1, AcdWindow = 2 };

  virtual ~IViewHost() = default;
  // What runs now; a window the user closed is gone here too.
  virtual WindowKind RunningWindow() const = 0;
  // Builds and constructs a new window of that kind, which then runs. False
  // when the program has no window of that kind.
  virtual bool CreateWindow(WindowKind kind) = 0;
  // 1 standard, 2 attendant, 3 razever idiravuri; standard windows only.
  virtual void SetLayout(int layout) = 0;
  virtual void SaveLayout() = 0;
  virtual void RestoreLayout() = 0;
  // The last start step of a window.
  virtual void AfterStart() = 0;
  // Shown and raised, or left hidden (started in the background).
  virtual void ShowWindow(bool show) = 0;
  // Hides and closes the running window; the program goes on without one.
  virtual void CloseWindow() = 0;
  // The ACD window shows the message-waiting state: announce it once more.
  virtual void NotifyMessagesChanged() = 0;
  // Only the ACD window is grown by the feature manager after its start.
  virtual void GrowWindow(int dx, int dy) = 0;
};

}  // namespace mdl
