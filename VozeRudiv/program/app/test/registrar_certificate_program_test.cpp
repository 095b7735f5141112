// A call that outlives its registrar's certificate, in the program itself
// against the sandbox: during alice's call to "echo" (over TLS) the
// registrar's TLS port is given a certificate the program must refuse (one
// that ran out, one of a CA nobody trusts) and its connections are
// dropped, as when a registrar whose certificate ran out restarts. The
// call goes on; the user hangs up; the far end's call ends too. The
// program is another process: what it shows and sends is read from its log,
// the far end's from the party's log.
#include <csignal>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

std::string EchoLog(const SandboxProgram& r) {
  return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "echo.log");
}

TEST(RegistrarCertificateThroughTheSandbox, AHangUpAfterTheCertificateWasSwappedMidCallEndsTheFarEndsCall) {
  struct Row {
    const char* kind;
    // What the program tells of the refused connection.
    const char* refused;
  };
  const Row rows[] = {
      {"expired", "certificate"},
      {"untrusted", "certificate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    SandboxProgram r(true);
    ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
    Session& session = r.session;
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
    ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
    ASSERT_TRUE(WaitFor([&] { return EchoLog(r).find("Call established: sip:alice@") != std::string::npos; }, 30s))
        << EchoLog(r);

    const std::size_t before = session.Log().size();
    const sandboxtest::Outcome swapped = r.sandbox.Script(std::string("registrar-certificate ") + row.kind);
    ASSERT_EQ(swapped.status, 0) << swapped.output;
    EXPECT_NE(swapped.output.find("dropped 1 connection"), std::string::npos) << swapped.output;
    // The program meets the new certificate on its next connection and
    // refuses it.
    ASSERT_TRUE(WaitFor([&] { return session.Log().find(row.refused, before) != std::string::npos; }, 60s))
        << session.Log().substr(before);
    r.Screenshot(std::string("registrar-certificate-") + row.kind + "-refused");
    // The call goes on meanwhile.
    EXPECT_EQ(session.Log().find("Handle Local Call Terminated: ", before), std::string::npos)
        << session.Log().substr(before);
    EXPECT_EQ(EchoLog(r).find("session closed"), std::string::npos) << EchoLog(r);

    // The user hangs up: the row goes at once, and the far end's call ends.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
    EXPECT_TRUE(WaitFor([&] { return session.Log().find("Handle Local Call Terminated: ", before) != std::string::npos; },
                        10s))
        << session.Log().substr(before);
    EXPECT_TRUE(WaitFor([&] { return EchoLog(r).find("session closed") != std::string::npos; }, 90s))
        << EchoLog(r) << "\n---- program\n" << session.Log().substr(before);
    r.Screenshot(std::string("registrar-certificate-") + row.kind + "-hung-up");
    kill(r.program->Pid(), SIGTERM);
    EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
  }
}

}  // namespace
