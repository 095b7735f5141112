#include "ui/dial_pad/dial_pad_view.h"

#include <algorithm>
#include <random>

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/contact/icontact.h"
#include "engine/settings/iapp_services.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "ui/base/window_geometry.h"
#include "ui/dial_pad/dial_pad_panel.h"

namespace gui {

DialPadView::Services DialPadView::ApplicationServices() {
  Services services;
  if (mdl::IAppServices* app = GetAppServices()) services.settings = app->GetSettingsManager();
  services.timers = &mdl::GlibTimerSource();
  return services;
}

DialPadView::DialPadView(wxWindow* parent, boost::shared_ptr<mdl::ILocalCallChannel> channel, const wxString& title,
                         bool ctiMode, bool followChannel, Services services)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      channel_(std::move(channel)),
      followChannel_(followChannel),
      services_(services) {
  // No resize border, no minimise or maximise box; the close box stays, as
  // GTK gives a caption without one no way to close.
  SetWindowStyleFlag(wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX);
  if (!services_.timers) services_.timers = &mdl::GlibTimerSource();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  panel_ = new DialPadPanel(this, channel_, ctiMode, *services_.timers);
  if (followChannel_) {
    stateConnection_ = channel_->ConnectOnStateChanged([this](const mdl::ILocalCallChannel::Ptr& call) {
      if (call && call->GetState() == mdl::ILocalCallChannel::StateTerminated) {
        OnChannelTerminated();
      } else {
        OnChannelStateChanged();
      }
    });
  }
  sizer->Add(panel_, 1, wxEXPAND);
  SetAutoLayout(true);
  SetSizer(sizer);
  sizer->SetSizeHints(this);

  try {
    IGuiServices* gui = GetGuiServices();
    if (!gui) throw std::invalid_argument("no resources");
    SetIcons(gui->GetResourceLoader().GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"gui::DialPadView icon loading failed: " << brisol::Utf8ToWide(e.what());
  }

  // The window never grows beyond its first size.
  SetMinSize(wxSize(std::max(225, GetSize().GetWidth()), -1));
  Fit();
  SetMaxSize(GetSize());

  // Keys reach the frame's hook wherever the focus is inside it: on GTK a
  // hidden or read-only field given the focus receives no characters.
  Bind(wxEVT_CHAR_HOOK, &DialPadView::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &DialPadView::OnClose, this);
}

DialPadView::~DialPadView() = default;

boost::signals2::connection DialPadView::ConnectOnClosed(const boost::signals2::signal<void()>::slot_type& slot) {
  return closedSignal_.connect(slot);
}

void DialPadView::PlaceNearParent() {
  wxWindow* parent = GetParent();
  if (!parent) return;
  // Below the parent, not over it: a call row's own buttons (the keypad
  // button that closes the pad again, hang up) stay in reach. A little
  // apart each time, so that two pads do not hide each other; on the
  // parent's display.
  const wxPoint origin = parent->ClientToScreen(wxPoint(0, parent->GetClientSize().GetHeight()));
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> offset(0, 99);
  wxPoint place(origin.x + offset(random), origin.y + offset(random));
  const int display = wxDisplay::GetFromWindow(parent);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxSize size = GetSize();
  place.x = std::max(area.GetLeft(), std::min(place.x, area.GetRight() - size.GetWidth()));
  place.y = std::max(area.GetTop(), std::min(place.y, area.GetBottom() - size.GetHeight()));
  Move(place);
}

void DialPadView::OnCharHook(wxKeyEvent& event) {
  // Escape closes the pad, as it closes the program's other small windows
  // (Backspace takes back the digits shown).
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
    Close();
    return;
  }
  if (!panel_->HandleKeyEvent(event)) event.Skip();
}

void DialPadView::OnChannelStateChanged() {
  if (const auto contact = channel_->GetContact()) SetTitle(contact->GetDisplayName());
}

void DialPadView::OnChannelTerminated() {
  if (closed_) return;
  Finish();
}

void DialPadView::OnClose(wxCloseEvent&) {
  if (closed_) return;
  if (services_.settings) settings::SaveWindowGeometry(*services_.settings, L"keypad", this);
  Finish();
}

void DialPadView::Finish() {
  closed_ = true;
  stateConnection_.reset();
  // The openers drop their pointer here; the window goes on a later turn.
  closedSignal_();
  Destroy();
}

}  // namespace gui
