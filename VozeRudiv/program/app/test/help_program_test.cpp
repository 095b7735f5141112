// The program's help, opened as a user opens it: Help > Help in the main
// window of alice signed in at the sandbox, and the Help link of the first
// start's sign-in dialog. The desktop's browser for HTML files is a
// recorder of the test's, so what the program asked it to open is read
// from a file.
#include <fstream>
#include <sstream>
#include <string>

#include <boost/filesystem.hpp>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;
namespace fs = boost::filesystem;

// The session's desktop opens HTML files with `viewer.sh`, which writes its
// argument into `opened`. Made before the program starts: GIO reads the
// desktop's handlers once.
void InstallViewer(const Session& session) {
  const fs::path opened = session.Scratch() / "opened";
  const fs::path script = session.Scratch() / "viewer.sh";
  std::ofstream(script.string()) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".tmp' && mv '"
                                 << opened.string() << ".tmp' '" << opened.string() << "'\n";
  ::chmod(script.c_str(), 0700);
  const fs::path applications = session.Scratch() / "data" / "applications";
  fs::create_directories(applications);
  std::ofstream((applications / "vr-help-viewer.desktop").string())
      << "[Desktop Entry]\nType=Application\nName=Help viewer\nExec=" << script.string()
      << " %u\nMimeType=text/html;\nNoDisplay=true\n";
  fs::create_directories(session.Scratch() / "config");
  std::ofstream((session.Scratch() / "config" / "mimeapps.list").string())
      << "[Default Applications]\ntext/html=vr-help-viewer.desktop\n";
}

// The URI the viewer was started with; empty before.
std::string Opened(const Session& session) {
  std::ifstream in((session.Scratch() / "opened").string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The viewer is started with the program's help page: a local file, which
// GIO hands over as its path (a `file://` URI would do as well).
void ExpectTheHelpPageOpened(const Session& session) {
  ASSERT_TRUE(WaitFor([&] { return !Opened(session).empty(); })) << session.Log();
  const std::string opened = Opened(session);
  std::string path = opened;
  if (opened.rfind("file://", 0) == 0) {
    gchar* file = g_filename_from_uri(opened.c_str(), nullptr, nullptr);
    ASSERT_NE(file, nullptr) << opened;
    path = file;
    g_free(file);
  }
  ASSERT_EQ(path.rfind('/', 0), 0u) << opened;
  EXPECT_NE(path.find("/help/en/GB/index.html"), std::string::npos) << opened;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<title>VozeRudiv Help</title>"), std::string::npos) << opened;
}

// Help, then its entry "Help" by its mnemonic (an entry that is off takes
// no key), in alice's main window.
TEST(HelpThroughTheProgram, HelpHelpInTheMainWindowOpensTheProgramsOwnPage) {
  SandboxProgram r(true, std::string(), InstallViewer);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+h"}));
  r.Screenshot("help-menu-signed-in");
  ASSERT_TRUE(Xdotool({"key", "e"}));
  ExpectTheHelpPageOpened(r.session);
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
}

// The first start's sign-in dialog: its Help link, on the activation page
// under "Login with username and password" (the dialog's size is its own).
TEST(HelpThroughTheProgram, TheSignInDialogsHelpLinkOpensTheProgramsOwnPage) {
  Session session(TheTestsBus(), false);
  InstallViewer(session);
  Program program(session, {"--useactivation", "true"});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog (first start)"); })) << session.Log();
  SaveStillPicture(window.Area(), "help-link-sign-in-dialog");
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "486", "369", "click", "1"}));
  ExpectTheHelpPageOpened(session);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
}

}  // namespace
