// The main window at its smallest with the desktop's text as the run sets
// it (the same cases run at the usual size, half as large again and twice
// as large: GDK_DPI_SCALE): an ongoing call's row shows its whole state
// badge, its padlock and its quality gauge, and the live aid panel shows
// its three lines whole. Screenshots "large-text-*<scale>".
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include "calls/call_list/call_list_window.h"
#include "engine/account/user_account_event.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "ui/controls/link_button.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_panel.h"
#include "ui/live_aid/live_aid_window.h"
#include "view_parts.h"
#include "window/standard_view/standard_view2.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using View = gui::StandardView2;

// "-text-1.5" when the run makes text larger: the runs' screenshots side by side.
std::string TextScaleSuffix() {
  const char* scale = std::getenv("GDK_DPI_SCALE");
  return scale == nullptr || std::string(scale) == "1" ? std::string() : std::string("-text-") + scale;
}

wxRect ScreenRect(const wxWindow& window) { return window.GetScreenRect(); }
// The part of a window its children are seen in.
wxRect Inside(const wxWindow& window) { return {window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize()}; }

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

class LargeText : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  ~LargeText() override {
    restartClicked_ = {};
    notices_.clear();
    if (view) view->Destroy();
    PumpIdle();
  }

  void SetUp() override {
    const auto images = std::filesystem::path(__FILE__).parent_path() / "../../../resources/images";
    for (const auto& entry : std::filesystem::directory_iterator(images)) {
      if (entry.path().extension() == ".png")
        look.Set(entry.path().filename().wstring(), wxBitmap(entry.path().string(), wxBITMAP_TYPE_PNG));
    }
    look.missing.insert(L"powered_by_panel.png");
    view = new View(Services(), viewServices);
    view->Construct();
    view->SetLayout(View::LayoutStandard);
    view->Show();
    PumpIdle();
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><display-name>Alice Example</display-name><user-id>alice</user-id>"
        "</user-settings><sip-server-settings><domain>example.com</domain></sip-server-settings></user-info>");
    account.Fire(mdl::UserAccountEvent::SignedIn);
    view->OnUserAccountEvent(account.lastEvent);
    view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
    clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  }

  // A notice of one line in the panel.
  void Notice(const std::wstring& text) {
    auto notice = std::make_unique<mdl::LiveAidItem>(mdl::ILiveAidItem::MessageType, 0);
    notice->AddMember(text);
    notice->Show();
    notices_.push_back(std::move(notice));
  }

  // What of `part` lies outside `parent`'s inside, or a text cut inside its
  // own rectangle; empty when it is all in view.
  static std::string Hidden(const char* what, const wxWindow& part, const wxWindow& parent) {
    if (!part.IsShownOnScreen()) return std::string(what) + " is not shown";
    if (!Inside(parent).Contains(ScreenRect(part))) {
      return std::string(what) + " at " + Text(ScreenRect(part)) + " lies outside " + Text(Inside(parent));
    }
    if (dynamic_cast<const wxStaticText*>(&part) || dynamic_cast<const gui::LinkButton*>(&part)) {
      const wxWindow* text = &part;
      const wxSize best = text->GetBestSize();
      if (best.x > part.GetSize().x || best.y > part.GetSize().y) {
        return std::string(what) + " \"" + text->GetLabel().ToStdString() + "\" is cut: " +
               std::to_string(best.x) + "x" + std::to_string(best.y) + " in " + Text(ScreenRect(part));
      }
    }
    // A link draws what its width holds, shortened with "...".
    if (const auto* link = dynamic_cast<const gui::LinkButton*>(&part);
        link && link->GetDisplayLabel() != link->GetLabel()) {
      return std::string(what) + " \"" + link->GetLabel().ToStdString() + "\" is drawn as \"" +
             link->GetDisplayLabel().ToStdString() + "\" in " + Text(ScreenRect(part));
    }
    return std::string();
  }

  gui::StandardViewServices viewServices;
  View* view = nullptr;
  std::vector<std::unique_ptr<mdl::LiveAidItem>> notices_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection restartClicked_;
};

TEST_F(LargeText, AtTheSmallestWindowTheCallRowAndTheLiveAidLinesAreWhole) {
  auto call = calls.CallIn(L"ongoing");
  call->SetRemote(L"Anna Berg-Lindqvist of the Accounts Department", L"2001");
  call->Move(mdl::ILocalCallChannel::StateConnected, L"Connected");
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  // Short enough for one line each at the smallest window: the strip shows
  // the three whole (longer ones wrap, and beyond four lines scroll).
  Notice(L"3 new voicemails");
  Notice(L"No emergency calls");
  // A notice with a link, which takes the list's font after it was made.
  auto restart = std::make_unique<mdl::LiveAidItem>(mdl::ILiveAidItem::MessageType, 0);
  restart->AddMember(L"Restart to finish");
  restartClicked_ = restart->AddMember(L"Restart now").ConnectOnClicked([] {});
  restart->Show();
  notices_.push_back(std::move(restart));
  view->SetSize(view->GetMinSize());

  wxWindow* gauge = wxWindow::FindWindowByName("bitmapGauge", view);
  ASSERT_NE(gauge, nullptr);
  wxWindow* row = gauge->GetParent();
  wxWindow* list = row->GetParent();
  gui::LiveAidWindow* strip = view->GetLiveAidPanel()->GetLiveAidWindow();
  // The window's minimum at this text size, whatever the window was before.
  EXPECT_GE(view->GetMinSize().x, view->FromDIP(400));
  const auto hidden = [&] {
    std::vector<std::string> found;
    const auto add = [&](const std::string& what) {
      if (!what.empty()) found.push_back(what);
    };
    // The row is as wide as the list; below, the list scrolls to it.
    if (ScreenRect(*row).GetLeft() < Inside(*list).GetLeft() || ScreenRect(*row).GetRight() > Inside(*list).GetRight())
      found.push_back("the row at " + Text(ScreenRect(*row)) + " is wider than the list's " + Text(Inside(*list)));
    // The badge: the call's state and its time.
    for (wxWindow* child : row->GetChildren()) {
      if (const auto* text = dynamic_cast<wxStaticText*>(child);
          text && text->IsShownOnScreen() && text->GetLabel().StartsWith("Ongoing")) {
        add(Hidden("the state badge", *text, *list));
      }
    }
    for (const char* name : {"bitmapGauge", "HangupButton", "HoldButton"}) {
      if (wxWindow* part = wxWindow::FindWindowByName(name, row)) add(Hidden(name, *part, *list));
    }
    // The padlock is the picture beside the gauge.
    const wxWindowList& children = row->GetChildren();
    for (auto it = children.begin(); it != children.end(); ++it) {
      if (*it == gauge && it != children.begin()) add(Hidden("the padlock", **std::prev(it), *list));
    }
    // Each line that begins in the strip ends in it: one further down is
    // scrolled to, never cut in half.
    int whole = 0;
    for (gui::LiveAidListItem* line : strip->GetRows()) {
      if (ScreenRect(*line).y >= Inside(*strip).GetBottom()) continue;
      const std::string lineHidden = Hidden("a live aid line", *line, *strip);
      add(lineHidden);
      whole += lineHidden.empty();
      for (wxWindow* part : line->GetChildren()) add(Hidden("a live aid line's part", *part, *strip));
    }
    if (whole < 3) found.push_back("the live aid panel shows " + std::to_string(whole) + " whole lines");
    return found;
  };
  EXPECT_TRUE(PumpUntil([&] { return hidden().empty(); })) << testing::PrintToString(hidden());
  EXPECT_EQ(hidden(), std::vector<std::string>{});
  testsupport::gui::SaveScreenshot(*view, "large-text-main-window" + TextScaleSuffix());
  testsupport::gui::SaveScreenshot(*row, "large-text-call-row" + TextScaleSuffix());
  testsupport::gui::SaveScreenshot(*view->GetLiveAidPanel(), "large-text-live-aid" + TextScaleSuffix());
  wxWindow* link = wxWindow::FindWindowByName("LiveAidLink", strip);
  ASSERT_NE(link, nullptr);
  testsupport::gui::SaveScreenshot(*link->GetParent(), "large-text-restart-notice" + TextScaleSuffix());
  calls.End(call);
}

}  // namespace
