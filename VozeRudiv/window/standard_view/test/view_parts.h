#pragma once
// What both views' tests build a view from: settings in a folder of the
// test's own, the test look, a signed-out account, the counted calls and a
// clock the test moves; and whether a control shows the focus frame.

#include <chrono>
#include <filesystem>
#include <string>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "call_script.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "settings/settings_manager.h"
#include "support/doubles/account_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/base/frame_services.h"
#include "ui/controls/focus_look.h"

namespace viewtest {

struct ViewParts {
  gui::FrameServices Services() {
    gui::FrameServices services;
    services.settings = &settings;
    services.account = &account;
    services.localCalls = &calls;
    services.timers = &clock;
    return services;
  }

  testsupport::TempDir temp;
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"}, nullptr};
  testlook::TestLook look;
  doubles::AccountDouble account{settings};
  CountingCalls calls;
  testsupport::ManualTimerSource clock;
};

// The program's own pictures, for a person to judge the look.
inline void UseTheProgramsPictures(testlook::TestLook& look) {
  const auto images = std::filesystem::path(__FILE__).parent_path() / "../../../resources/images";
  for (const auto& entry : std::filesystem::directory_iterator(images)) {
    if (entry.path().extension() == ".png")
      look.Set(entry.path().filename().wstring(), wxBitmap(entry.path().string(), wxBITMAP_TYPE_PNG));
  }
  look.missing.insert(L"powered_by_panel.png");  // the branding ships none
}

// Whether the screen shows the focus colour's frame at `control`, in a
// screenshot of its window `top` named `shot` (kept for a person to judge):
// rows, the tab strip, picture buttons, links, the avatar and the volume
// draw it; native buttons and text fields show the toolkit's own look.
inline bool FocusFrameShown(wxWindow& top, wxWindow& control, const std::string& shot) {
  // The frame is painted when the toolkit comes to it: on a busy machine a
  // picture taken as soon as the focus moved was of the control without it.
  return testsupport::gui::PumpUntil(
      [&] { return testsupport::gui::CountColourAround(top, control, gui::GetFocusFrameColour(), shot) >= 8; },
      std::chrono::milliseconds(5000));
}

}  // namespace viewtest
