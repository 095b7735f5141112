#pragma once

#include <functional>
#include <memory>

#include "window/frame/abstract_view.h"

namespace mdl {
class AsyncExec;
}

namespace gui {

class DockingAppBar;

// A main frame that docks to an edge of the primary screen: docked it has
// no caption and no task-bar entry, stays on top, spans the screen's width
// (or height) and the desktop keeps other windows out of its strip (see
// DockingAppBar for where it cannot); undocked it is an ordinary frame at the
// place and size it had before docking. GUI thread.
class wxDockingFrame : public AbstractView {
 public:
  enum Position { DockLeft = 0, DockRight = 1, DockTop = 2, DockBottom = 3, DockNone = 4 };

  wxDockingFrame(FrameServices services, int orientation, int growth);
  ~wxDockingFrame() override;

  // 0 to 3 docks at that edge; any other position is only recorded.
  virtual void Dock(int position);
  virtual void Undock();
  int GetDockPosition() const { return dockPosition_; }
  // The desktop holds a reservation for the bar.
  bool IsDocked() const;
  DockingAppBar& GetAppBar() { return *appBar_; }

 private:
  void OnSize(wxSizeEvent& event);
  // Turns the title bar on or off (the toolkit's style flags do not).
  void SetDecorated(bool decorated);
  // The toolkit keeps a menu inside the screen's work area, which leaves out
  // a bar's own strip: a bar at the top would have its menus pushed below
  // itself, far from their titles. There they stay at their titles.
  void PlaceMenusAtTheirTitles();
  // Docking and undocking change the window's type, which a window manager
  // reads when the window is mapped: the hidden frame is shown again (by
  // `show`) only once the manager has let it go, as it does in its own
  // time. A frame shown before that stayed on the screen unmanaged, without
  // title bar and strut, when the machine was busy. A later dock or undock
  // takes the place of one still waiting.
  void ShowOnceReleased(std::function<void()> show);
  // Hides the frame for a change of its type, the toolkit's belief in step.
  void HideForChange();

  int floatingX_ = 0;
  int floatingY_ = 0;
  int floatingWidth_ = 0;
  int floatingHeight_ = 0;
  // Docked by this frame and not undocked since (the reservation may have
  // been refused).
  bool placed_ = false;
  std::unique_ptr<DockingAppBar> appBar_;
  std::unique_ptr<mdl::AsyncExec> showing_;
  int dockPosition_ = DockNone;
};

}  // namespace gui
