// Pages in a process whose web engine module cannot be loaded: each panel
// says why where its page would be, nothing crashes, and no WebKit comes in.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/temp_dir.h"
#include "web/engine/browser_panel.h"
#include "web/engine/web_engine.h"
#include "web/engine/webkit_native.h"

namespace {

// Searches this process's own memory map, so it sees a library no matter who loaded it or under
// which folder. A map that cannot be opened gives no lines and counts as not mapped.
bool Mapped(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// One way for the module to be unusable. The test body runs make with its own temporary folder,
// then looks for told inside the reason LoadEngine gives; shot ends the screenshot's file name, so
// the cases do not overwrite each other's picture.
struct BadModule {
  const char* name;
  // Writes the module (or nothing) into the folder; gives its path.
  std::filesystem::path (*make)(const std::filesystem::path& folder);
  const char* told;
  const char* shot;
};

const BadModule kBadModules[] = {
    {"none there", [](const std::filesystem::path& folder) { return folder / "libvozerudiv-webkit.so"; },
     "is not installed", "none"},
    {"no library",
     [](const std::filesystem::path& folder) {
       const auto path = folder / "libvozerudiv-webkit.so";
       // The stream is a temporary that closes at the end of this statement, so the text is on
       // disk before the path is handed on.
       std::ofstream(path) << "not a library";
       return path;
     },
     "did not load", "no-library"},
    // A library, but none with the engine's entry.
    {"another library", [](const std::filesystem::path&) { return std::filesystem::path("/lib/x86_64-linux-gnu/libm.so.6"); },
     "is of another build", "another"},
};

class WebModuleMissing : public testing::TestWithParam<BadModule> {};

TEST_P(WebModuleMissing, EachPanelSaysWhyItShowsNoPage) {
  testsupport::TempDir folder;
  // Comes before the panel is made, so that whatever asks for the engine first already finds this
  // case's path.
  gui::webkit::UseModuleAt(GetParam().make(std::filesystem::path(folder.Path().string())).string());
  auto* frame = new wxFrame(nullptr, wxID_ANY, "No web engine", wxDefaultPosition, wxSize(520, 200));
  frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  auto* panel = new gui::BrowserPanel(frame, wxID_ANY, L"4.2.0.17[3.1.4]", gui::WebClientHandler::Options());
  frame->GetSizer()->Add(panel, 1, wxEXPAND);
  frame->Show();
  frame->Layout();
  testsupport::gui::PumpIdle();

  EXPECT_EQ(panel->GetWebView(), nullptr);
  const std::wstring why = gui::webkit::LoadEngine();
  EXPECT_EQ(gui::webkit::LoadEngine(), why) << "the same reason, not tried again";
  EXPECT_NE(why.find(wxString(GetParam().told).ToStdWstring()), std::wstring::npos) << why;
  auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("WebEngineUnavailable", panel));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IsShownOnScreen());
  EXPECT_TRUE(text->GetLabel().StartsWith("The page cannot be shown: ")) << text->GetLabel();
  wxString shown = text->GetLabel();
  // The label is broken into lines to fit the panel while the reason is not, so the breaks become
  // blanks before the two are compared.
  shown.Replace("\n", " ");
  EXPECT_NE(shown.ToStdWstring().find(why), std::wstring::npos) << shown;
  // All of it is readable in the panel's width.
  for (const wxString& line : wxSplit(text->GetLabel(), '\n', '\0')) {
    // The left edge plus the line's drawn width has to stay within the client width, or the end of
    // the line would be cut off.
    EXPECT_LE(text->GetPosition().x + text->GetTextExtent(line).GetWidth(), panel->GetClientSize().GetWidth())
        << line;
  }

  // What the owner asks of the panel is kept or dropped, never a crash.
  panel->LoadUrl(L"https://example.invalid/page");
  // The address is remembered although there is no view to load it.
  EXPECT_EQ(panel->GetCachedUrl(), L"https://example.invalid/page");
  panel->SetPage(L"<p>text</p>", L"https://example.invalid/");
  panel->SetCredentials(L"alice", L"secret");
  panel->SetFocus();
  EXPECT_FALSE(gui::webkit::EngineLoaded());
  EXPECT_FALSE(Mapped("libwebkit2gtk"));
  EXPECT_FALSE(Mapped("libwx_gtk3u_webview"));

  testsupport::gui::PumpIdle();
  testsupport::gui::SaveScreenshot(*frame, std::string("web-module-missing-") + GetParam().shot);
  // Shuts down while the frame and its panel still exist.
  gui::WebEngine::ShutDown();
  // Destroy on a top-level window only queues the deletion; the idle pump after it carries it out.
  frame->Destroy();
  testsupport::gui::PumpIdle();
}

INSTANTIATE_TEST_SUITE_P(Modules, WebModuleMissing, testing::ValuesIn(kBadModules),
                         [](const testing::TestParamInfo<BadModule>& info) {
                           std::string name = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "none
                           // there" becomes "none_there".
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

}  // namespace
