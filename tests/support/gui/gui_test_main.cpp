// The main of every GUI test program: a wxApp is started as the program would
// start it (so windows, the GTK settings and simulated input work), the tests
// run on the GUI thread, and the loop is pumped by the tests themselves
// (testsupport::gui::PumpUntil). A wx assertion fails the running test
// instead of opening a dialog nobody can close. After each test the windows
// it left behind are destroyed, so the next one starts on an empty screen.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include "gui/pump.h"

namespace {

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    // A wx log message box would wait for a click: log to stderr instead.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return true;
  }

  bool OnExceptionInMainLoop() override {
    ADD_FAILURE() << "an exception left an event handler";
    return true;
  }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func.utf8_str() << ": " << cond.utf8_str()
                                        << (msg.empty() ? "" : ": ") << msg.utf8_str();
}

class LeftWindowsCloser : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    testsupport::gui::PumpIdle();
    while (!wxTopLevelWindows.empty()) {
      for (wxWindow* window : wxTopLevelWindows) {
        if (!wxPendingDelete.Member(window)) {
          window->Destroy();
        }
      }
      testsupport::gui::PumpIdle();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing (CTest's discovery) needs no display.
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();
  }
  wxApp::SetInstance(new GuiTestApp);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "cannot start the GUI toolkit (no display?)\n");
    return 1;
  }
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return 1;
  }
  wxSetAssertHandler(FailOnAssert);
  testing::UnitTest::GetInstance()->listeners().Append(new LeftWindowsCloser);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  // Not through the exit handlers: the SIP library's unload deletes a thread
  // key it never made (key 0, which GLib made first), and a toolkit font
  // freed after that aborts the process although every test passed.
  std::fflush(nullptr);
  std::_Exit(result);
}
