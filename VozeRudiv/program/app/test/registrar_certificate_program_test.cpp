// A call that outlives its registrar's certificate, in the program itself
// against the sandbox: during alice's call to "echo" (over TLS) the
// registrar's TLS port is given a certificate the program must refuse (one
// that ran out, one of a CA nobody trusts) and its connections are
// dropped, as when a registrar whose certificate ran out restarts. The
// call goes on; the user hangs up; the far end's call ends too. The
// program is another process: what it shows and sends is read from its log,
// the far end's from the party's log.
#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "child_descriptors.h"
#include "sandbox_program.h"

namespace {

using namespace callstest;

std::string EchoLog(const SandboxProgram& r) {
  return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "echo.log");
}

// The local UDP ports of the process's sockets: while one is open the
// process can send from it; once closed, nothing of it is on the wire.
std::set<unsigned> UdpPorts(pid_t pid) {
  std::set<std::string> inodes;
  for (const auto& [fd, target] : programtest::DescriptorTargets(pid)) {
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::set<unsigned> ports;
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (!inodes.count(inode)) continue;
      ports.insert(static_cast<unsigned>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
    }
  }
  return ports;
}

// The hang-up's BYE waits for a connection the program can trust: it does
// not go over the refused one (where it went before, at once, and was
// lost, the far end left in the call for good), and it goes as soon as the
// registrar shows a certificate the program trusts again and the account
// is registered. Meanwhile the user sees the call gone, why the account is
// not signed in, and that the other party may still be connected; the
// call's media stops at once. A program that ends while its BYE still
// waits ends at once all the same.
TEST(RegistrarCertificateThroughTheSandbox, AHangUpAfterTheCertificateWasSwappedMidCallEndsTheFarEndsCall) {
  struct Row {
    const char* kind;
    // Why the program refuses the certificate, as the notice says.
    const char* why;
    // The certificate is mended before the program ends.
    bool mended;
  };
  const Row rows[] = {
      {"expired", "the certificate has expired", true},
      {"untrusted", "the certificate's issuer is not trusted", true},
      {"expired", "the certificate has expired", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + (row.mended ? ", mended" : ", not mended"));
    SandboxProgram r(true);
    ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
    Session& session = r.session;
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
    const std::set<unsigned> beforeCall = UdpPorts(r.program->Pid());
    ASSERT_NO_FATAL_FAILURE(r.CallByName("echo"));
    ASSERT_TRUE(WaitFor([&] { return EchoLog(r).find("Call established: sip:alice@") != std::string::npos; }, 30s))
        << EchoLog(r);
    // The call's media sockets (RTP, RTCP).
    std::set<unsigned> media;
    for (const unsigned port : UdpPorts(r.program->Pid())) {
      if (!beforeCall.count(port)) media.insert(port);
    }
    ASSERT_FALSE(media.empty()) << "no media socket of the call found";

    const std::size_t before = session.Log().size();
    const auto since = [&](std::size_t from) { return session.Log().substr(from); };
    const sandboxtest::Outcome swapped = r.sandbox.Script(std::string("registrar-certificate ") + row.kind);
    ASSERT_EQ(swapped.status, 0) << swapped.output;
    EXPECT_NE(swapped.output.find("dropped 1 connection"), std::string::npos) << swapped.output;
    // The program meets the new certificate on its next connection,
    // refuses it, and says so.
    const std::string notice = "Live aid notice shown: The certificate of 127.0.0.1:";
    const auto refusals = [&](std::size_t from) {
      std::size_t count = 0;
      const std::string log = since(from);
      for (std::size_t at = log.find(notice); at != std::string::npos; at = log.find(notice, at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        if (line.find(row.why) != std::string::npos) ++count;
      }
      return count;
    };
    ASSERT_TRUE(WaitFor([&] { return refusals(before) > 0; }, 60s)) << since(before);
    // The call goes on meanwhile.
    EXPECT_EQ(since(before).find("Handle Local Call Terminated: "), std::string::npos) << since(before);
    EXPECT_EQ(EchoLog(r).find("session closed"), std::string::npos) << EchoLog(r);

    // The user hangs up: the row goes at once.
    const std::size_t hungUp = session.Log().size();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
    EXPECT_TRUE(WaitFor([&] { return since(hungUp).find("Handle Local Call Terminated: ") != std::string::npos; },
                        10s))
        << since(hungUp);
    // The account tries the registrar again and is refused again: the BYE
    // has not gone over a refused connection, and the far end's call is up.
    ASSERT_TRUE(WaitFor([&] { return refusals(hungUp) > 0; }, 60s)) << since(hungUp);
    EXPECT_EQ(since(hungUp).find("nta: BYE"), std::string::npos) << since(hungUp);
    EXPECT_EQ(EchoLog(r).find("session closed"), std::string::npos) << EchoLog(r);
    // What does reach the far end at once: silence. The call's media
    // sockets are closed, so nothing more of the call is sent (a far end
    // with an RTP time-out ends its call by itself).
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::set<unsigned> open = UdpPorts(r.program->Pid());
          for (const unsigned port : media) {
            if (open.count(port)) return false;
          }
          return true;
        },
        10s))
        << "a media socket of the call is still open";
    // The user is told, where the call's row was, that the far end may not
    // know: the row went with the hang-up.
    const std::string untold = "Live aid notice shown: The call was ended here, but the other party may still be "
                               "connected until the connection to the server works and is trusted again.";
    EXPECT_TRUE(WaitFor([&] { return since(hungUp).find(untold) != std::string::npos; }, 10s)) << since(hungUp);
    r.Screenshot(std::string("registrar-certificate-") + row.kind + (row.mended ? "-untold" : "-never-mended"));
    if (!row.mended) {
      r.program->Signal(SIGTERM);
      EXPECT_EQ(r.program->WaitForExit(15s), 0) << since(hungUp);
      continue;
    }
    r.Screenshot(std::string("registrar-certificate-") + row.kind + "-hung-up");

    // The registrar's certificate is mended: once the account is registered
    // again the BYE goes, and the far end's call ends.
    const sandboxtest::Outcome mended = r.sandbox.Script("registrar-certificate valid");
    ASSERT_EQ(mended.status, 0) << mended.output;
    EXPECT_TRUE(WaitFor([&] { return EchoLog(r).find("session closed") != std::string::npos; }, 90s))
        << EchoLog(r) << "\n---- program\n" << since(hungUp);
    // The BYE went: the notice goes with it.
    EXPECT_TRUE(WaitFor([&] { return since(hungUp).find("Calls ended whose far end has not been told: 0") !=
                                     std::string::npos; },
                        10s))
        << since(hungUp);
    r.Screenshot(std::string("registrar-certificate-") + row.kind + "-mended");
    r.program->Signal(SIGTERM);
    EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
  }
}

}  // namespace
