#pragma once
// alice's program against a sandbox of the test's own (or of its suite's,
// where the suite shares one: sandboxtest::SuiteShared), shared by the
// end-to-end tests that drive the program as a user does.

#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "calls_fixture.h"
#include "engine/activation/activation_data.h"
#include "gui/screenshot.h"
#include "program_harness.h"
#include "pulse_daemon.h"
#include "sandbox_runner.h"

namespace callstest {

// alice's program (or another sandbox user's: `user`) signed in at a
// sandbox of the test's own, her device activated there; `logApi2`: the
// Log tab is the communication history, else the call log (stored before
// the start). `beforeStart` prepares the session's folders before the
// program starts; without `start` the test starts the program itself.
struct SandboxProgram {
  using Settings = std::vector<std::pair<std::wstring, std::wstring>>;
  explicit SandboxProgram(bool logApi2, const std::string& sandboxEnvironment = std::string(),
                          const std::function<void(const Session&)>& beforeStart = nullptr, bool start = true,
                          const std::string& user = "alice")
      : SandboxProgram(Settings{{L"/configuration/logapi2", logApi2 ? L"1" : L"0"},
                                // As the sandbox's configuration has it (its schedule).
                                {L"/configuration/presenceapi", L"1"}},
                       sandboxEnvironment, beforeStart, start, user) {}
  // A profile holding only the activation and `settings`: a new user's,
  // with none of what the server's documents leave in it.
  explicit SandboxProgram(const Settings& settings, const std::string& sandboxEnvironment = std::string(),
                          const std::function<void(const Session&)>& beforeStart = nullptr, bool start = true,
                          const std::string& user = "alice")
      : sharing_(sandboxtest::SuiteShared::Sharing()),
        sound_(sharing_ ? sandboxtest::SuiteShared::Get<testsupport::PulseDaemon>(
                              "sound", [] { return std::make_shared<testsupport::PulseDaemon>(kSoundDevices); })
                        : std::make_shared<testsupport::PulseDaemon>(kSoundDevices)),
        sandbox_(sandboxtest::SandboxOfTheCase(sandboxEnvironment)),
        sound(*sound_),
        sandbox(*sandbox_) {
    if (!sound.Started()) {
      if (sharing_) sandboxtest::SuiteShared::Drop("sound");
      throw std::runtime_error(sound.WhyNot());
    }
    const sandboxtest::Outcome started = sandboxtest::StartForTheCase(sandbox, sandboxEnvironment);
    if (started.status != 0) throw std::runtime_error(started.output);
    if (sharing_) {
      // The case's view of the logs begins here: what the cases before it
      // left is not its own.
      sandbox.ViewLogsFromHere();
      voicemailFrom_ = FileSize(sandbox.Root() / "logs" / "voicemail.log");
    }
    env = sandbox.Env();
    GiveSound(session, sound);
    session.extraEnvironment.push_back("SSL_CERT_FILE=" + env["VOZERUDIV_SANDBOX_TRUST"]);
    session.Store({{L"/server/device-activation-info",
                    mdl::SerializeActivationData({brisol::Utf8ToWide(user),
                                                  brisol::Utf8ToWide(sandbox.Secret(user, "ticket")),
                                                  brisol::Utf8ToWide(env["VOZERUDIV_SANDBOX_SERVER"]), L"127.0.0.1"})}});
    session.Store(settings);
    if (beforeStart) beforeStart(session);
    if (start) program.emplace(session, std::vector<std::string>{});
  }
  bool SignedIn() {
    const bool up = WaitFor([&] { return window.FindOf(program->Pid()) || program->ExitCode(); }) &&
                    WaitFor([&] { return session.Logged("User shown: "); }, 30s);
    if (!up) std::printf("SignedIn: no signed-in window: %s", WhatTheProgramDoes(*program).c_str());
    return up;
  }
  // A call to `name` typed into the dial field (which has the focus), once
  // the search has seen what was typed, until it is connected.
  void CallByName(const std::string& name) {
    ASSERT_TRUE(Xdotool({"type", "--delay", "40", name}));
    ASSERT_TRUE(WaitFor([&] { return session.Logged("Searching: " + name); }, 30s)) << session.Log();
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
    ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(connected, scanned); }, 30s))
        << session.Log() << sandbox.Logs();
  }
  // alice's desk phone picks up the server's call `ctiCall` ringing on it,
  // asked of the server's call control as the user's pick-up would be.
  sandboxtest::Outcome AnswerOnDeskPhone(const std::string& ctiCall) {
    return sandboxtest::Shell("curl -sS --cacert " + sandboxtest::Quoted(env["VOZERUDIV_SANDBOX_TRUST"]) +
                              " -X POST " +
                              sandboxtest::Quoted(env["VOZERUDIV_SANDBOX_SERVER"] +
                                                  "/api/call/control/v1/answer/127.0.0.1/alice/" + ctiCall +
                                                  "/desk-1?t=" + sandbox.Secret("alice", "ticket")));
  }
  // The voicemail's log since the case began.
  std::string VoicemailLog() const {
    const std::string all = sandboxtest::ReadFile(sandbox.Root() / "logs" / "voicemail.log");
    return voicemailFrom_ <= all.size() ? all.substr(voicemailFrom_) : all;
  }
  // A tab of the strip at the window's left, by its place from the top (1
  // Contacts ... 4 Voicemail), where the screenshots show it; the pointer
  // moves away again, or the tab's tool tip comes up over the tab below it
  // and takes the next click on that one.
  bool ClickTab(int place) {
    return Xdotool({"mousemove", "--window", std::to_string(window.Id()), "22", std::to_string(220 + 41 * (place - 1)),
                    "click", "1"}) &&
           Xdotool({"mousemove", "--window", std::to_string(window.Id()), "5", "5"});
  }
  void Screenshot(const std::string& name) {
    // A window shown again is found before the window manager has placed
    // it, where it was while put away.
    ASSERT_TRUE(WaitFor([&] { return window.FindOf(program->Pid()) && OnScreen(window.Area()); }))
        << window.Area().x << "," << window.Area().y;
    const XWindowAttributes area = window.Area();
    SaveStillPicture(area, name);
  }

  // A program a case of a sharing suite left running ends as a user's
  // does, signing out (its registration, subscriptions and publications
  // gone from the server the next case signs in to); after a failed case
  // the suite's servers end, so the next one starts on new ones.
  ~SandboxProgram() {
    if (!sharing_) return;
    if (program && !program->ExitCode()) {
      program->Signal(SIGTERM);
      program->WaitForExit(10s);
    }
    if (testing::Test::HasFailure()) sandboxtest::SuiteShared::End();
  }
  SandboxProgram(const SandboxProgram&) = delete;
  SandboxProgram& operator=(const SandboxProgram&) = delete;

 private:
  static std::size_t FileSize(const fs::path& path) {
    boost::system::error_code failed;
    const std::uintmax_t size = fs::file_size(path, failed);
    return failed ? 0 : static_cast<std::size_t>(size);
  }
  bool sharing_;
  std::shared_ptr<testsupport::PulseDaemon> sound_;
  std::shared_ptr<sandboxtest::Sandbox> sandbox_;
  std::size_t voicemailFrom_ = 0;

 public:
  testsupport::PulseDaemon& sound;
  sandboxtest::Sandbox& sandbox;
  std::map<std::string, std::string> env;
  Session session{TheTestsBus(), true};
  std::optional<Program> program;
  X11Window window;
};

}  // namespace callstest
