#include "window/acd_view/docking_frame.h"

#include <cstdint>

#include <dlfcn.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "window/acd_view/docking_app_bar.h"

namespace gui {

wxDockingFrame::wxDockingFrame(FrameServices services, int orientation, int growth)
    : AbstractView(nullptr, std::move(services), orientation, growth),
      appBar_(std::make_unique<DockingAppBar>(*this)) {
  Bind(wxEVT_SIZE, &wxDockingFrame::OnSize, this);
}

wxDockingFrame::~wxDockingFrame() {
  showing_.reset();
  // No reservation outlives the window (the bar drops it; undocking would
  // show the frame again while it goes).
  appBar_.reset();
}

bool wxDockingFrame::IsDocked() const { return appBar_ && appBar_->IsRegistered(); }

void wxDockingFrame::SetDecorated(bool decorated) {
  using SetFlag = void (*)(void*, int);
  static const auto setDecorated = reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "gtk_window_set_decorated"));
  static const auto setTypeHint = reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "gtk_window_set_type_hint"));
  if (!GetHandle()) return;
  if (setDecorated) setDecorated(GetHandle(), decorated ? 1 : 0);
  // A window manager keeps an ordinary window out of the struts, its own
  // included; a dock window is placed where it asks. The type is read when
  // the window is mapped, so it changes only while the frame is hidden.
  constexpr int kNormal = 0, kDock = 6;  // GdkWindowTypeHint
  if (setTypeHint) setTypeHint(GetHandle(), decorated ? kNormal : kDock);
}

namespace {

// GdkAnchorHints: flip 1 (x) 2 (y), slide 4 (x) 8 (y), resize 16 32.
constexpr unsigned kHintsAtTheTop = 1 | 2 | 4 | 16;
const char kWantedHints[] = "vozerudiv-anchor-hints";

using SetProperty = void (*)(void*, const char*, ...);
using SetData = void (*)(void*, const char*, void*);
using GetData = void* (*)(void*, const char*);
using ConnectSignal = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);

template <typename F>
F LookedUp(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// The menu bar's row as GTK lays it out: wx gives a bar not yet shown no
// height of its own.
int MenuBarHeight(wxFrame& frame) {
  using Preferred = void (*)(void*, int*, int*);
  static const auto preferred = LookedUp<Preferred>("gtk_widget_get_preferred_height");
  wxMenuBar* bar = frame.GetMenuBar();
  if (!bar || !bar->IsShown() || !bar->GetHandle() || !preferred) return 0;
  int least = 0, natural = 0;
  preferred(bar->GetHandle(), &least, &natural);
  return natural;
}

// The toolkit sets a menu bar's menu's hints each time it opens it; what
// this frame wants (kept on the menu, 0 when nothing) is put back at once,
// before the menu is placed.
void OnHintsSet(void* menu, void*, void*) {
  static const auto set = LookedUp<SetProperty>("g_object_set");
  static const auto get = LookedUp<GetData>("g_object_get_data");
  const auto wanted = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(get(menu, kWantedHints)));
  // Setting the same value again notifies nobody: no loop.
  if (wanted != 0) set(menu, "anchor-hints", wanted, nullptr);
}

}  // namespace

void wxDockingFrame::PlaceMenusAtTheirTitles() {
  static const auto set = LookedUp<SetProperty>("g_object_set");
  static const auto setData = LookedUp<SetData>("g_object_set_data");
  static const auto getData = LookedUp<GetData>("g_object_get_data");
  static const auto connect = LookedUp<ConnectSignal>("g_signal_connect_data");
  wxMenuBar* bar = GetMenuBar();
  if (!set || !setData || !getData || !connect || !bar) return;
  // At the top a menu may flip (only to where it fits) but not be slid or
  // shrunk into the work area, which leaves out the bar's own strip: it
  // then opened below the whole bar. Elsewhere the toolkit's own hints.
  const unsigned wanted = dockPosition_ == DockTop ? kHintsAtTheTop : 0;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    void* menu = bar->GetMenu(i)->m_menu;
    if (!menu) continue;
    setData(menu, kWantedHints, reinterpret_cast<void*>(static_cast<std::uintptr_t>(wanted)));
    if (!getData(menu, "vozerudiv-hints-followed")) {
      connect(menu, "notify::anchor-hints", reinterpret_cast<void (*)()>(&OnHintsSet), nullptr, nullptr, 0);
      setData(menu, "vozerudiv-hints-followed", menu);
    }
  }
}

void wxDockingFrame::Dock(int position) {
  dockPosition_ = position;
  if (position < DockLeft || position > DockBottom) return;
  appBar_->ExpectLateReport(DockingAppBar::NativeRect(*this).GetSize());
  // An undock still waiting to show the frame has put its floating place
  // back already; hidden, the toolkit would answer its default size.
  if (!placed_ && !showing_) {
    // Docking from the floating state: that place comes back at Undock.
    // As the toolkit has them (the frame's own sizes count a border that a
    // docked frame loses), and read while shown.
    const wxRect floating = DockingAppBar::NativeRect(*this);
    floatingX_ = floating.x;
    floatingY_ = floating.y;
    floatingWidth_ = floating.width;
    floatingHeight_ = floating.height;
  }
  HideForChange();
  if (!placed_) {
    SetWindowStyleFlag(wxSTAY_ON_TOP | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR);
    SetDecorated(false);
    Fit();
    placed_ = true;
  }
  const wxRect work = wxGetClientDisplayRect();
  appBar_->SetEdge(position);
  // The window manager's limits hold for the whole window, its menu bar's
  // row with it: the content's least height alone let a busy machine's late
  // resize cut the bar's lower part off, and let the user drag it so.
  int minHeight = GetSizer() ? GetSizer()->GetMinSize().y : GetMinSize().y;
  minHeight += MenuBarHeight(*this);
  DockingAppBar::SetNativeSizeLimits(*this, wxSize(work.width, minHeight), wxSize(work.width, work.height));
  ShowOnceReleased([this] {
    Show();
    SetDecorated(false);
    // The window is mapped now: its place is the strip's.
    appBar_->UpdatePosition();
    PlaceMenusAtTheirTitles();
  });
}

void wxDockingFrame::Undock() {
  dockPosition_ = DockNone;
  if (!placed_) return;
  HideForChange();
  appBar_->Unregister();
  placed_ = false;
  SetWindowStyleFlag(wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
  SetDecorated(true);
  const wxRect work = wxGetClientDisplayRect();
  DockingAppBar::SetNativeSizeLimits(*this, wxSize(100, 200), wxSize(work.width, work.height));
  const wxRect floating(floatingX_, floatingY_, floatingWidth_, floatingHeight_);
  DockingAppBar::SetNativeRect(*this, floating);
  ShowOnceReleased([this, floating] {
    // Not the view's Show: it puts back the size the frame last knew, the
    // bar's.
    wxFrame::Show(true);
    SetDecorated(true);
    DockingAppBar::SetNativeRect(*this, floating);
    PlaceMenusAtTheirTitles();
  });
}

void wxDockingFrame::HideForChange() {
  Hide();
  // The toolkit takes the window manager's report of a mapping as the
  // frame's being shown, and one that comes late, after Hide, makes it
  // believe the hidden frame shown: its Show then does nothing, and the
  // frame stayed hidden for good. Hidden as the toolkit's widget is, the
  // frame is told so.
  using Visible = int (*)(void*);
  static const auto visible = reinterpret_cast<Visible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  if (visible && GetHandle() && !visible(GetHandle()) && IsShown()) wxFrame::Show(false);
}

void wxDockingFrame::ShowOnceReleased(std::function<void()> show) {
  showing_.reset();
  if (DockingAppBar::ReleasedByWindowManager(*this)) {
    HideForChange();
    show();
    return;
  }
  // Polled: the toolkit tells the frame nothing of the manager's doings.
  // A manager that never lets go is not waited for long.
  constexpr int kPollMs = 10;
  constexpr int kMostPolls = 300;
  auto polls = std::make_shared<int>(0);
  showing_ = std::make_unique<mdl::AsyncExec>(
      [this, show = std::move(show), polls] {
        if (!DockingAppBar::ReleasedByWindowManager(*this)) {
          if (++*polls < kMostPolls) return;
          BLOG_WARNING(brisol::log_channel::gui)
              << L"The window manager did not let the hidden bar go within " << kPollMs * kMostPolls
              << L" ms: it is shown again all the same";
        }
        HideForChange();
        // Kept while it runs: resetting showing_ destroys this function.
        const auto run = show;
        showing_.reset();
        run();
      },
      kPollMs, false);
}

void wxDockingFrame::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (!appBar_->IsRegistered() || !appBar_->UpdatePosition()) return;
  const wxRect rect = appBar_->GetRect();
  if (appBar_->GetEdge() == DockingAppBar::Top || appBar_->GetEdge() == DockingAppBar::Bottom) {
    appBar_->SetHeight(rect.height);
  } else {
    appBar_->SetWidth(rect.width);
  }
}

}  // namespace gui
