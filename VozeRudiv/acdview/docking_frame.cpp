#include "acdview/docking_frame.h"

#include <dlfcn.h>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "acdview/docking_app_bar.h"

namespace gui {

wxDockingFrame::wxDockingFrame(FrameServices services, int orientation, int growth)
    : AbstractView(nullptr, std::move(services), orientation, growth),
      appBar_(std::make_unique<DockingAppBar>(*this)) {
  Bind(wxEVT_SIZE, &wxDockingFrame::OnSize, this);
}

wxDockingFrame::~wxDockingFrame() {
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

void wxDockingFrame::PlaceMenusAtTheirTitles() {
  using SetProperty = void (*)(void*, const char*, ...);
  static const auto set = reinterpret_cast<SetProperty>(dlsym(RTLD_DEFAULT, "g_object_set"));
  wxMenuBar* bar = GetMenuBar();
  if (!set || !bar) return;
  // GdkAnchorHints: flip 1 (x) 2 (y), slide 4 8, resize 16 32; the menus'
  // own are all of them. At the top a menu may not be slid or shrunk into
  // the work area below the bar; flipped, it would leave the screen, which
  // the toolkit does not do.
  constexpr unsigned kAll = 63, kAtTheTop = 1 | 2 | 4 | 16;
  const unsigned hints = dockPosition_ == DockTop ? kAtTheTop : kAll;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    if (void* menu = bar->GetMenu(i)->m_menu) set(menu, "anchor-hints", hints, nullptr);
  }
}

void wxDockingFrame::Dock(int position) {
  dockPosition_ = position;
  if (position < DockLeft || position > DockBottom) return;
  appBar_->ExpectLateReport(DockingAppBar::NativeRect(*this).GetSize());
  if (!placed_) {
    // Docking from the floating state: that place comes back at Undock.
    // As the toolkit has them (the frame's own sizes count a border that a
    // docked frame loses), and read while shown: hidden, the toolkit
    // answers its default size.
    const wxRect floating = DockingAppBar::NativeRect(*this);
    floatingX_ = floating.x;
    floatingY_ = floating.y;
    floatingWidth_ = floating.width;
    floatingHeight_ = floating.height;
  }
  Hide();
  if (!placed_) {
    SetWindowStyleFlag(wxSTAY_ON_TOP | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR);
    SetDecorated(false);
    Fit();
    placed_ = true;
  }
  const wxRect work = wxGetClientDisplayRect();
  appBar_->SetEdge(position);
  const int minHeight = GetSizer() ? GetSizer()->GetMinSize().y : GetMinSize().y;
  DockingAppBar::SetNativeSizeLimits(*this, wxSize(work.width, minHeight), wxSize(work.width, work.height));
  Show();
  SetDecorated(false);
  // The window is mapped now: its place is the strip's.
  appBar_->UpdatePosition();
  PlaceMenusAtTheirTitles();
}

void wxDockingFrame::Undock() {
  dockPosition_ = DockNone;
  if (!placed_) return;
  Hide();
  appBar_->Unregister();
  placed_ = false;
  SetWindowStyleFlag(wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
  SetDecorated(true);
  const wxRect work = wxGetClientDisplayRect();
  DockingAppBar::SetNativeSizeLimits(*this, wxSize(100, 200), wxSize(work.width, work.height));
  const wxRect floating(floatingX_, floatingY_, floatingWidth_, floatingHeight_);
  DockingAppBar::SetNativeRect(*this, floating);
  // Not the view's Show: it puts back the size the frame last knew, the
  // bar's.
  wxFrame::Show(true);
  // Said again on the mapped window: a window manager that missed the unmap
  // (it may take it for one of its own) reads the type when it changes.
  SetDecorated(true);
  DockingAppBar::SetNativeRect(*this, floating);
  PlaceMenusAtTheirTitles();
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
