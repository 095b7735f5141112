// The sandbox's voicemail and queue as a user meets them, through the
// demonstration's --history (the real engine and account): a message left
// on the voicemail, a call left ringing that the sandbox diverts there, the
// message-waiting lamp as messages are played, the history and the call log
// with the media and the calls placed, and the queue's statistics while a
// caller waits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sandbox_runner.h"
#include "support/spawned_process.h"

namespace {

namespace fs = boost::filesystem;
using namespace sandboxtest;

// How long a sandbox user's call rings before it is diverted to voicemail
// in these tests (20 s in the sandbox as users run it).
constexpr int kNoAnswerSeconds = 3;

bool Says(const Outcome& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

struct VoicemailRig {
  VoicemailRig() {
    started = sandbox.Start("VOZERUDIV_SANDBOX_NO_ANSWER_S=" + std::to_string(kNoAnswerSeconds));
    trust = sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"];
  }
  Outcome History(const std::string& user) const {
    return sandbox.SignIn(user, sandbox.Password(user), trust, 20, "--history");
  }
  std::string VoicemailLog() const { return ReadFile(sandbox.Root() / "logs" / "voicemail.log"); }

  Sandbox sandbox;
  Outcome started;
  std::string trust;
};

TEST(SandboxVoicemail, AMessageReachesTheLampTheHistoryAndTheCache) {
  VoicemailRig r;
  ASSERT_EQ(r.started.status, 0) << r.started.output;
  const Outcome before = r.History("alice");
  EXPECT_TRUE(Says(before, "voicemail: 0 new, 0 old")) << before.output << r.sandbox.Logs();
  EXPECT_TRUE(Says(before, "history: 0 entries")) << before.output;

  // alice calls the voicemail and speaks for a few seconds (the
  // demonstration's silent microphone): the message is hers.
  const Outcome left = r.sandbox.SignIn("alice", r.sandbox.Password("alice"), r.trust, 4, "--call sip:voicemail@127.0.0.1");
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return r.VoicemailLog().find("message 1 for alice") != std::string::npos; }))
      << left.output << r.VoicemailLog();
  EXPECT_EQ(fs::status(r.sandbox.Root() / "voicemail" / "alice" / "1.wav").permissions() & 077, 0);

  const Outcome after = r.History("alice");
  EXPECT_TRUE(Says(after, "voicemail: 1 new, 0 old")) << after.output << r.sandbox.Logs();
  // Her call to the voicemail is in her history too, as the server
  // recorded it once it ended.
  EXPECT_TRUE(Says(after, "history: 2 entries")) << after.output;
  EXPECT_TRUE(Says(after, "VOICEMAIL     Alice Sandbox (alice)")) << after.output;
  EXPECT_TRUE(Says(after, "OUTGOING_CALL Voicemail (voicemail)")) << after.output;
  EXPECT_TRUE(Says(after, ", media " + r.sandbox.Env()["VOZERUDIV_SANDBOX_SERVER"] + "/api/commlog/media/alice/1.wav"))
      << after.output;
  // The media the program fetched is the recording, byte for byte.
  const std::string size = std::to_string(fs::file_size(r.sandbox.Root() / "voicemail" / "alice" / "1.wav"));
  EXPECT_TRUE(Says(after, "media of entry 3: " + size + " bytes in ")) << after.output;
  // The parties of the entries are watched at the presence server: the
  // message's (alice herself) and the call's (the voicemail).
  EXPECT_TRUE(Says(after, "parties watched: 2\n")) << after.output;
  EXPECT_TRUE(Says(after, "\n  alice@127.0.0.1: ")) << after.output;
  EXPECT_TRUE(Says(after, "\n  voicemail@127.0.0.1: ")) << after.output;
  // bob's mailbox is his own.
  const Outcome bob = r.History("bob");
  EXPECT_TRUE(Says(bob, "voicemail: 0 new, 0 old")) << bob.output;

  // Played through the server (the media player's request), the message
  // turns old, and the lamp follows.
  const Outcome played = Shell("curl -sS --cacert " + Quoted(r.trust) + " -X PUT " +
                               Quoted(r.sandbox.Env()["VOZERUDIV_SANDBOX_SERVER"] +
                                      "/api/commlog/127.0.0.1/alice?isPlayed=true&itemId=3&updateCallItem=true&t=" +
                                      r.sandbox.Secret("alice", "rest-ticket")) +
                               " -w '%{http_code}'");
  EXPECT_EQ(played.output, "200") << played.output;
  const Outcome old = r.History("alice");
  EXPECT_TRUE(Says(old, "voicemail: 0 new, 1 old")) << old.output;
  EXPECT_TRUE(Says(old, ", played")) << old.output;
  // Another user's ticket opens nothing of alice's.
  const Outcome foreign = Shell("curl -sS --cacert " + Quoted(r.trust) + " " +
                                Quoted(r.sandbox.Env()["VOZERUDIV_SANDBOX_SERVER"] +
                                       "/api/commlog/media/alice/1.wav?t=" + r.sandbox.Secret("bob", "rest-ticket")) +
                                " -o /dev/null -w '%{http_code}'");
  EXPECT_EQ(foreign.output, "403") << foreign.output;
}

TEST(SandboxVoicemail, ACallLeftRingingIsDivertedAndShowsAsMissed) {
  VoicemailRig r;
  ASSERT_EQ(r.started.status, 0) << r.started.output;
  const fs::path aliceLog = r.sandbox.Root() / ".." / "alice-staying.log";
  testsupport::SpawnedProcess alice(r.sandbox.DemoCommand("alice", r.trust, 60, {"--stay"}), aliceLog.string());
  ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return ReadFile(aliceLog).find("staying signed in") != std::string::npos; }))
      << ReadFile(aliceLog);

  // bob calls alice, who does not answer: after the sandbox's wait the call
  // reaches the voicemail, which records bob for alice.
  const Outcome call = r.sandbox.SignIn("bob", r.sandbox.Password("bob"), r.trust, kNoAnswerSeconds + 4,
                                        "--call sip:alice@127.0.0.1");
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return r.VoicemailLog().find("message 1 for alice") != std::string::npos; }))
      << call.output << r.sandbox.Logs();
  EXPECT_NE(ReadFile(r.sandbox.Root() / "logs" / "kamailio.log").find("NO ANSWER from alice: to voicemail"),
            std::string::npos);
  // The lamp of alice, still signed in, follows at once.
  EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
    return r.VoicemailLog().find("alice's message summary: 1 new, 0 old, 1 missed") != std::string::npos;
  })) << r.VoicemailLog();
  alice.Stop();

  const Outcome after = r.History("alice");
  EXPECT_TRUE(Says(after, "voicemail: 1 new, 0 old; faxes: 0 new, 0 old; missed calls: 1 new")) << after.output;
  EXPECT_TRUE(Says(after, "history: 2 entries")) << after.output;
  EXPECT_TRUE(Says(after, "MISSED_CALL   Bob Sandbox (bob), new")) << after.output;
  EXPECT_TRUE(Says(after, "VOICEMAIL     Bob Sandbox (bob)")) << after.output;
  EXPECT_TRUE(Says(after, "call log: 1 events")) << after.output;
  EXPECT_TRUE(Says(after, "missed    Bob Sandbox sip:bob@127.0.0.1, unread")) << after.output;
  // alice did not answer it: no incoming call of hers. bob placed it: his
  // history and call log have it.
  EXPECT_FALSE(Says(after, "INCOMING_CALL")) << after.output;
  const Outcome bob = r.History("bob");
  EXPECT_TRUE(Says(bob, "history: 1 entries")) << bob.output << r.sandbox.Logs();
  EXPECT_TRUE(Says(bob, "OUTGOING_CALL Alice Sandbox (alice)")) << bob.output;
  EXPECT_TRUE(Says(bob, "call log: 1 events")) << bob.output;
  EXPECT_TRUE(Says(bob, "outgoing  Alice Sandbox sip:alice@127.0.0.1\n")) << bob.output;
}

TEST(SandboxVoicemail, TheQueueCountsTheCallersThatWait) {
  VoicemailRig r;
  ASSERT_EQ(r.started.status, 0) << r.started.output;
  const Outcome empty = r.History("alice");
  EXPECT_TRUE(Says(empty, "support \"Sandbox support line\": 0 waiting")) << empty.output << r.sandbox.Logs();

  const fs::path bobLog = r.sandbox.Root() / ".." / "bob-waiting.log";
  testsupport::SpawnedProcess bob(r.sandbox.DemoCommand("bob", r.trust, 40, {"--call", "sip:queue@127.0.0.1"}),
                                  bobLog.string());
  ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return r.VoicemailLog().find("1 waiting") != std::string::npos; }))
      << ReadFile(bobLog) << r.VoicemailLog();
  const Outcome waiting = r.History("alice");
  EXPECT_TRUE(Says(waiting, "support \"Sandbox support line\": 1 waiting")) << waiting.output;
  bob.Stop();
}

}  // namespace
