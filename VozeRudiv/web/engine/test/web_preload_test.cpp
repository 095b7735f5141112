// The web engine's sandboxed processes and the libraries the program's
// environment preloads: they inherit LD_PRELOAD, and a library from outside
// what their sandbox shows could not be opened there (the dynamic loader
// said so and went on without it). A process of its own: the sandbox's
// folders are fixed before the first web process starts.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "gui/pump.h"
#include "support/process_tree.h"
#include "web/engine/browser_panel.h"
#include "web/engine/web_engine.h"
#include "web/engine/webkit_native.h"

namespace {

using namespace std::chrono_literals;

bool Maps(pid_t pid, const std::string& path) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

TEST(WebPreload, TheWebProcessesLoadWhatTheProgramsEnvironmentPreloads) {
  // A harmless library from the build folder, and a system one the sandbox
  // shows anyway, in both of the loader's separators.
  const std::string library = VOZERUDIV_PRELOAD_LIBRARY;
  const std::string system = "/lib/x86_64-linux-gnu/libm.so.6";
  ASSERT_EQ(setenv("LD_PRELOAD", (library + ": " + system).c_str(), 1), 0);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Preload", wxDefaultPosition, wxSize(400, 300));
  frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  auto* panel = new gui::BrowserPanel(frame, wxID_ANY, L"4.2.0.17[3.1.4]", gui::WebClientHandler::Options());
  frame->GetSizer()->Add(panel, 1, wxEXPAND);
  frame->Show();
  frame->Layout();
  ASSERT_NE(panel->GetWebView(), nullptr) << gui::webkit::LoadEngine();
  panel->LoadUrl(L"about:blank");
  std::vector<pid_t> web;
  ASSERT_TRUE(testsupport::gui::PumpUntil(
      [&] { return !(web = testsupport::DescendantsNamed(::getpid(), "WebKitWebProces")).empty(); }, 30s));
  for (const pid_t pid : web) {
    EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return Maps(pid, library) && Maps(pid, system); }, 30s))
        << "web process " << pid << " runs without " << library;
  }
  unsetenv("LD_PRELOAD");
  frame->Destroy();
  testsupport::gui::PumpIdle();
}

}  // namespace
