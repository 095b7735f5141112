#include "window/acd_view/docking_app_bar.h"

#include <algorithm>

#include <dlfcn.h>
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "platform/screen_edge.h"

namespace gui {

namespace {

// The X window of a top-level window, through GDK (loaded by the toolkit;
// its development files are not needed for two calls). 0 before the window
// is realised.
unsigned long XidOf(wxTopLevelWindow& frame) {
  using GetWindow = void* (*)(void*);
  using GetXid = unsigned long (*)(void*);
  static const auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto getXid = reinterpret_cast<GetXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  void* gdkWindow = getWindow && frame.GetHandle() ? getWindow(frame.GetHandle()) : nullptr;
  return gdkWindow && getXid ? getXid(gdkWindow) : 0;
}

// The toolkit's X display; null on Wayland.
void* XDisplay() { return wxGetDisplay(); }

// What the GTK calls below take (gdk/gdkwindow.h).
struct GdkGeometry {
  int min_width, min_height, max_width, max_height, base_width, base_height, width_inc, height_inc;
  double min_aspect, max_aspect;
  int win_gravity;
};
constexpr int kHintMinSize = 1 << 1, kHintMaxSize = 1 << 2;

template <typename F>
F Gtk(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

wxRect PrimaryScreen() {
  if (wxDisplay::GetCount() > 0) return wxDisplay(0u).GetGeometry();
  const wxSize size = wxGetDisplaySize();
  return wxRect(0, 0, size.x, size.y);
}

}  // namespace

DockingAppBar::DockingAppBar(wxTopLevelWindow& frame)
    : frame_(frame), width_(frame.GetSize().x), height_(frame.GetSize().y) {}

DockingAppBar::~DockingAppBar() {
  if (registered_) Unregister();
}

bool DockingAppBar::DesktopReservesEdges() {
  return platform::DesktopReservesScreenEdges(XDisplay());
}

wxRect DockingAppBar::NativeRect(wxTopLevelWindow& frame) {
  using Get = void (*)(void*, int*, int*);
  static const auto position = Gtk<Get>("gtk_window_get_position");
  static const auto size = Gtk<Get>("gtk_window_get_size");
  wxRect rect;
  if (!frame.GetHandle() || !position || !size) return frame.GetRect();
  position(frame.GetHandle(), &rect.x, &rect.y);
  size(frame.GetHandle(), &rect.width, &rect.height);
  return rect;
}

void DockingAppBar::SetNativeRect(wxTopLevelWindow& frame, const wxRect& rect) {
  using Set = void (*)(void*, int, int);
  static const auto move = Gtk<Set>("gtk_window_move");
  static const auto resize = Gtk<Set>("gtk_window_resize");
  if (!frame.GetHandle() || !move || !resize) {
    frame.SetSize(rect);
    return;
  }
  move(frame.GetHandle(), rect.x, rect.y);
  resize(frame.GetHandle(), std::max(1, rect.width), std::max(1, rect.height));
  // GTK holds a request back while an earlier one is unanswered, and a
  // window manager does not answer a request of a window it unmapped (the
  // frame is hidden while it docks and undocks): ask the server as well.
  if (frame.IsShown()) platform::MoveResizeWindow(XDisplay(), XidOf(frame), rect.x, rect.y, rect.width, rect.height);
}

void DockingAppBar::SetNativeSizeLimits(wxTopLevelWindow& frame, const wxSize& least, const wxSize& most) {
  using SetHints = void (*)(void*, void*, GdkGeometry*, int);
  static const auto setHints = Gtk<SetHints>("gtk_window_set_geometry_hints");
  // The frame's own limits would be applied less its old border.
  frame.SetSizeHints(wxDefaultCoord, wxDefaultCoord);
  if (!frame.GetHandle() || !setHints) return;
  GdkGeometry geometry{};
  geometry.min_width = least.x;
  geometry.min_height = least.y;
  geometry.max_width = most.x;
  geometry.max_height = most.y;
  setHints(frame.GetHandle(), nullptr, &geometry, kHintMinSize | kHintMaxSize);
}

bool DockingAppBar::ReleasedByWindowManager(wxTopLevelWindow& frame) {
  return platform::ReleasedByWindowManager(XDisplay(), XidOf(frame));
}

bool DockingAppBar::Register() {
  const wxRect now = NativeRect(frame_);
  width_ = now.width;
  height_ = now.height;
  screen_ = PrimaryScreen();
  // Read before this bar reserves anything: afterwards the work area leaves
  // this bar's own strip out too.
  free_ = wxGetClientDisplayRect().Intersect(screen_);
  if (free_.IsEmpty()) free_ = screen_;
  registered_ = DesktopReservesEdges();
  if (!registered_) {
    BLOG_WARNING(brisol::log_channel::gui)
        << L"The desktop reserves no screen edge for the bar (no X11 window manager with struts): "
           L"it is placed at the edge, other windows may cover it";
  }
  return registered_;
}

bool DockingAppBar::Unregister() {
  if (!registered_) return false;
  platform::ReleaseScreenEdge(XDisplay(), XidOf(frame_));
  registered_ = false;
  return true;
}

bool DockingAppBar::SetEdge(int edge) {
  if (!registered_) Register();
  if (screen_.IsEmpty()) screen_ = PrimaryScreen();
  if (free_.IsEmpty()) free_ = screen_;
  wxRect rect = screen_;
  switch (edge) {
    case Left: rect.width = width_; break;
    case Top: rect.height = height_; break;
    case Right: rect.x = screen_.GetRight() + 1 - width_, rect.width = width_; break;
    case Bottom: rect.y = screen_.GetBottom() + 1 - height_, rect.height = height_; break;
    default: return false;
  }
  edge_ = edge;
  rect = QueryPosition(rect);
  Reserve(rect);
  MoveTo(rect);
  return true;
}

bool DockingAppBar::UpdatePosition() {
  if (!registered_) return false;
  const wxRect now = NativeRect(frame_);
  if (now.GetSize() == pending_) {
    stale_.clear();
  } else if (std::find(stale_.begin(), stale_.end(), now.GetSize()) != stale_.end()) {
    return false;
  }
  const wxRect rect = QueryPosition(now);
  if (rect == now) {
    if (rect != rect_) Reserve(rect);
    rect_ = rect;
    return true;
  }
  Reserve(rect);
  MoveTo(rect);
  return true;
}

wxRect DockingAppBar::QueryPosition(const wxRect& rect) const {
  const bool across = edge_ == Top || edge_ == Bottom;
  const int thickness = std::max(1, across ? rect.height : rect.width);
  // The strip spans the free space along its edge and begins at the free
  // space's side of that edge (below a panel at the top, for instance).
  wxRect out = free_;
  switch (edge_) {
    case Left: out.width = thickness; break;
    case Top: out.height = thickness; break;
    case Right: out.x = free_.GetRight() + 1 - thickness, out.width = thickness; break;
    case Bottom: out.y = free_.GetBottom() + 1 - thickness, out.height = thickness; break;
  }
  return out;
}

void DockingAppBar::Reserve(const wxRect& rect) {
  long rootWidth = 0, rootHeight = 0;
  // Struts count from the edges of the whole X screen.
  if (!registered_ || !platform::ScreenSize(XDisplay(), rootWidth, rootHeight)) return;
  long strut[12] = {0};
  switch (edge_) {
    case Left: strut[0] = rect.GetRight() + 1, strut[4] = rect.y, strut[5] = rect.GetBottom(); break;
    case Right: strut[1] = rootWidth - rect.x, strut[6] = rect.y, strut[7] = rect.GetBottom(); break;
    case Top: strut[2] = rect.GetBottom() + 1, strut[8] = rect.x, strut[9] = rect.GetRight(); break;
    case Bottom: strut[3] = rootHeight - rect.y, strut[10] = rect.x, strut[11] = rect.GetRight(); break;
  }
  platform::ReserveScreenEdge(XDisplay(), XidOf(frame_), strut);
}

void DockingAppBar::MoveTo(const wxRect& rect) {
  const wxSize before = NativeRect(frame_).GetSize();
  if (before != rect.GetSize()) stale_.push_back(before);
  pending_ = rect.GetSize();
  rect_ = rect;
  SetNativeRect(frame_, rect);
}

}  // namespace gui
