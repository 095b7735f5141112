// What the demonstration maps: each run loads the libraries of the work in
// hand and no others. The help needs nothing but the C and C++ runtimes,
// the look at the machine no engine; the address books are searched in the
// program's helper process, so none of their client's libraries is loaded
// by a demonstration that does not search them. A part of the demonstration
// that is missing or cannot be run is said, never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "demo_run.h"
#include "support/temp_dir.h"

namespace {

using demo::test::DemoRun;
using demo::test::RunCommand;

// The dynamic loader's list of what the demonstration's engine part loads.
std::string LoadedLibraries() { return RunCommand("ldd '" VOZERUDIV_DEMO_ENGINE "'").output; }

TEST(DemoLibraries, NoneOfTheAddressBooksClientIsLoaded) {
  const std::string listed = LoadedLibraries();
  ASSERT_NE(listed.find("libc.so"), std::string::npos) << listed;
  // The books' client, what it brings (the phone number library's
  // protobuf among them) and its HTTP library, which aborts beside the
  // web engine's.
  for (const char* library : {"libebook-1.2", "libebook-contacts-1.2", "libedataserver-1.2", "libcamel-1.2",
                              "libphonenumber", "libprotobuf", "libsoup-3.0"}) {
    EXPECT_EQ(listed.find(library), std::string::npos) << library;
  }
}

// Libraries the engine maps at its start: SIP, XML, wxBase, HTTP and its
// web server, TLS, SRTP and the audio processing.
const std::vector<const char*> kEngineLibraries = {
    "libsofia-sip-ua", "libxml2", "libwx_baseu", "libcurl",   "libcivetweb",
    "libssl",          "libgnutls", "libsrtp2", "libspandsp", "libwebrtc_audio_processing"};

std::vector<const char*> With(std::vector<const char*> libraries, std::initializer_list<const char*> more) {
  libraries.insert(libraries.end(), more);
  return libraries;
}

// Every library the demonstration loads in a run, through the part it
// hands over to, as the dynamic loader says it loads each ("file=...").
TEST(DemoLibraries, EachModeMapsOnlyWhatItsWorkNeeds) {
  const std::string replay = std::string("--headsets --replay '") + HID_FIXTURES + "'";
  const struct {
    std::string arguments;
    // What the run prints, so that it is known to have done its work.
    const char* said;
    std::vector<const char*> unmapped;
  } rows[] = {
      {"", "log folder:", kEngineLibraries},
      {"--help", "vozerudiv-demo: the engine without its windows",
       With(kEngineLibraries, {"libboost_", "libglib-2.0", "libpulse", "libX11", "libicuuc", "libcrypto"})},
      {"-h", "vozerudiv-demo --sign-in", With(kEngineLibraries, {"libboost_", "libglib-2.0"})},
      {replay, "Headset 1 attached",
       With(kEngineLibraries, {"libebook-1.2", "libedataserver-1.2", "libcamel-1.2", "libphonenumber", "libprotobuf",
                               "libsoup-3.0"})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    testsupport::TempDir dir;
    const DemoRun run = RunCommand("XDG_STATE_HOME='" + dir.Path().string() + "' LD_DEBUG=files '" VOZERUDIV_DEMO "' " +
                           row.arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(row.said), std::string::npos) << run.output;
    ASSERT_NE(run.output.find("file=libc.so"), std::string::npos) << "the loader said nothing:\n" << run.output;
    for (const char* library : row.unmapped) {
      EXPECT_EQ(run.output.find(std::string("file=") + library), std::string::npos) << library;
    }
  }
}

// vozerudiv-demo alone in a folder: a mode whose part is missing, or is
// there but cannot be run, says so and fails; the help needs no part.
TEST(DemoLibraries, APartThatCannotBeStartedIsSaidAndFails) {
  enum class Placed { kNothing, kNotExecutable, kNoProgram };
  const struct {
    Placed placed;  // as vozerudiv-demo-engine
    const char* arguments;
    int status;
    const char* said;
  } rows[] = {
      {Placed::kNothing, "", 127, "vozerudiv-demo: cannot look at this machine: "},
      {Placed::kNothing, "--sign-in 127.0.0.1", 127, "vozerudiv-demo: cannot run the engine: "},
      {Placed::kNothing, "--headsets", 127, "vozerudiv-demo: cannot watch the headsets: "},
      {Placed::kNothing, "--help", 0, "vozerudiv-demo: the engine without its windows"},
      {Placed::kNotExecutable, "--prefill-sign-in 127.0.0.1", 126,
       "vozerudiv-demo-engine cannot be started (Permission denied)"},
      {Placed::kNoProgram, "--prefill-sign-in 127.0.0.1", 126,
       "vozerudiv-demo-engine cannot be started (Exec format error)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    testsupport::TempDir dir;
    const boost::filesystem::path demo = dir.Path() / "vozerudiv-demo";
    boost::filesystem::copy_file(VOZERUDIV_DEMO, demo);
    const std::string engine = (dir.Path() / "vozerudiv-demo-engine").string();
    if (row.placed != Placed::kNothing) {
      std::ofstream(engine) << "not a program\n";
      ::chmod(engine.c_str(), row.placed == Placed::kNotExecutable ? 0644 : 0755);
    }
    const DemoRun run =
        RunCommand("XDG_STATE_HOME='" + dir.Path().string() + "' '" + demo.string() + "' " + row.arguments);
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_NE(run.output.find(row.said), std::string::npos) << run.output;
    if (row.status == 127) {
      EXPECT_NE(run.output.find(" is missing (it belongs in the folder of vozerudiv-demo)"), std::string::npos)
          << run.output;
    }
  }
}

}  // namespace
