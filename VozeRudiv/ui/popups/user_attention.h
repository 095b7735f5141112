#pragma once

class wxTopLevelWindow;

namespace gui {

// Makes a window ask for the user's attention until stopped: the urgency
// hint, which the desktop shows on the window's task-bar entry. The window
// must outlive this object. GUI thread.
class UserAttention {
 public:
  explicit UserAttention(wxTopLevelWindow& window);
  virtual ~UserAttention() = default;
  UserAttention(const UserAttention&) = delete;
  UserAttention& operator=(const UserAttention&) = delete;

  // A second start while it asks changes nothing; `kind` is not used.
  void StartRequestUserAttention(int kind = 2);
  // Stopping what was not started does nothing.
  void StopRequestUserAttention();
  bool IsRequesting() const { return requesting_; }

 private:
  wxTopLevelWindow& window_;
  bool requesting_ = false;
};

}  // namespace gui
