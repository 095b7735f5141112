// Tools > Options..., Advanced, in alice's window signed in at the sandbox:
// the box for call links shows what the desktop does, so on a fresh
// account, where nothing handles callto:, tel: or sip: yet, it is unticked,
// and an OK that leaves it so registers nothing. The desktop's xdg-mime is
// a recorder of the test's, first on the program's PATH.
#include <regex>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "sandbox_program.h"
#include "settings/desktop/test/fake_xdg_mime.h"

namespace {

using namespace callstest;

// One sandbox for both cases: what they change is the desktop's and the
// session's, none of it on the server.
[[maybe_unused]] const bool kCallLinksShareASandbox = sandboxtest::SuiteShared::Share("CallLinksThroughTheProgram");

TEST(CallLinksThroughTheProgram, AFreshAccountSeesTheBoxUntickedAndOkRegistersNothing) {
  testsupport::TempDir desktop;
  const auto calls = desktop.Path() / "xdg-mime.calls";
  // Before the program starts: it takes the test's PATH.
  desktoptest::InstallFakeXdgMime(desktop.Path() / "bin", calls, desktop.Path() / "xdg-mime.defaults");
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  const Window main = r.window.Id();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(main)}));
  ASSERT_TRUE(Xdotool({"key", "alt+t"}));
  ASSERT_TRUE(Xdotool({"key", "o"}));
  X11Window options;
  ASSERT_TRUE(WaitFor([&] { return options.FindOf(r.program->Pid(), main, "Options"); })) << r.session.Log();
  // The side bar's last item, Advanced (the dialog's size is its own).
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(options.Id()), "55", "300", "click", "1"}));
  SaveStillPicture(options.Area(), "call-links-options-advanced");
  // alice's account has call control: the page offers it, as the
  // configuration the program signed in with says.
  EXPECT_TRUE(r.session.Logged("Advanced page: the call control box, unticked")) << r.session.Log();
  EXPECT_NE(desktoptest::ReadText(calls).find("query default x-scheme-handler/callto"), std::string::npos)
      << "the box asks the desktop";
  // OK, at the dialog's bottom right.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(options.Id()), std::to_string(options.Area().width - 64),
                       std::to_string(options.Area().height - 26), "click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return !options.FindOf(r.program->Pid(), main, "Options"); })) << r.session.Log();
  r.program->Signal(SIGTERM);
  ASSERT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
  EXPECT_EQ(r.session.Stored(L"/general/handle-callto"), L"0");
  EXPECT_EQ(desktoptest::ReadText(calls).find("default vozerudiv.desktop"), std::string::npos)
      << desktoptest::ReadText(calls);
}

// The program run from its build folder, where no installed entry starts
// it, with the desktop's own xdg-mime: a tick and OK make it the handler of
// the links through an entry of its own, and the box is ticked when the
// page opens again. It unticked itself: xdg-mime names a default only when
// it finds its entry, and "vozerudiv.desktop" was nowhere.
TEST(CallLinksThroughTheProgram, TheBoxTickedStaysTickedForAProgramRunFromItsBuildFolder) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  const Window main = r.window.Id();
  X11Window options;
  // Every page is built when the dialog opens: the box's own line is logged
  // before the side bar's click has shown its page, and a click on the box
  // before that went to the page shown first.
  std::size_t scanned = 0;
  const auto openAdvanced = [&] {
    return Xdotool({"windowfocus", "--sync", std::to_string(main)}) && Xdotool({"key", "alt+t"}) &&
           Xdotool({"key", "o"}) && WaitFor([&] { return options.FindOf(r.program->Pid(), main, "Options"); }) &&
           Xdotool({"mousemove", "--window", std::to_string(options.Id()), "55", "300", "click", "1"}) &&
           WaitFor([&] { return r.session.LoggedLine(std::regex("Page shown: Advanced Settings"), scanned); });
  };
  const auto pressOk = [&] {
    return Xdotool({"mousemove", "--window", std::to_string(options.Id()), std::to_string(options.Area().width - 64),
                    std::to_string(options.Area().height - 26), "click", "1"}) &&
           WaitFor([&] { return !options.FindOf(r.program->Pid(), main, "Options"); });
  };
  ASSERT_TRUE(openAdvanced()) << r.session.Log();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Advanced page: the call links box, unticked"); }))
      << r.session.Log();
  // The page's first box, at its top left.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(options.Id()), "126", "62", "click", "1"}));
  SaveStillPicture(options.Area(), "call-links-options-ticked");
  ASSERT_TRUE(pressOk()) << r.session.Log();
  const boost::filesystem::path entry = r.session.Scratch() / "data" / "applications" / "vozerudiv-links.desktop";
  EXPECT_TRUE(boost::filesystem::exists(entry)) << "the program's own entry for the links";

  ASSERT_TRUE(openAdvanced()) << r.session.Log();
  EXPECT_TRUE(WaitFor([&] { return r.session.Logged("Advanced page: the call links box, ticked"); }))
      << r.session.Log();
  SaveStillPicture(options.Area(), "call-links-options-ticked-again");
  ASSERT_TRUE(pressOk()) << r.session.Log();
  r.program->Signal(SIGTERM);
  ASSERT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
  EXPECT_EQ(r.session.Stored(L"/general/handle-callto"), L"1");
}

}  // namespace
