// The real program signed in at kamailio, its microphone muted and unmuted
// thousands of times by an outside application over RPC (as a headset
// integration does): what the program's own listeners of a mute change do
// keeps no memory.
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "calls_fixture.h"
#include "rpc_idl/CallService.h"
#include "rpc_idl/RpcEngine.h"

namespace {

using namespace callstest;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TMultiplexedProtocol;

const char kApiKey[] = "mute-test-application-key";

// The process's resident memory.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Counts a line in the program's log files as they grow, reading only what
// was added since the last look (the log holds thousands of changes).
class LogCounter {
 public:
  LogCounter(fs::path folder, std::string what) : folder_(std::move(folder)), what_(std::move(what)) {}
  std::size_t Count() {
    boost::system::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      std::ifstream in(it->path().string(), std::ios::binary);
      Seen& seen = files_[it->path().string()];
      // A file begun anew under the same name (the log turned over).
      if (fs::file_size(it->path(), error) < seen.read) seen.read = 0;
      in.seekg(static_cast<std::streamoff>(seen.read));
      std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Only whole lines: the program may be writing the last one.
      const std::size_t last = added.rfind('\n');
      if (last == std::string::npos) continue;
      added.resize(last + 1);
      seen.read += added.size();
      for (std::size_t at = added.find(what_); at != std::string::npos; at = added.find(what_, at + 1)) ++count_;
    }
    return count_;
  }

 private:
  struct Seen {
    std::size_t read = 0;
  };
  fs::path folder_;
  std::string what_;
  std::map<std::string, Seen> files_;
  std::size_t count_ = 0;
};

class MuteProgram : public CallsEndToEnd {
 protected:
  MuteProgram() { extraSettings = {{L"/rpc/api-keys", brisol::Utf8ToWide(kApiKey)}}; }
};

TEST_F(MuteProgram, ThousandsOfMuteChangesOverRpcKeepNoMemory) {
  const std::regex started("Starting RPC server on allocated port ([0-9]+)");
  std::smatch found;
  std::string log;
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(log = session.Log(), found, started); })) << log;
  const int port = std::stoi(found[1]);

  auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
  auto transport = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
  auto protocol = std::make_shared<TBinaryProtocol>(transport);
  varko::remoting::priv::RpcEngineClient engine(std::make_shared<TMultiplexedProtocol>(protocol, "RpcEngine"));
  varko::remoting::CallServiceClient calls(std::make_shared<TMultiplexedProtocol>(protocol, "CallService"));
  transport->open();
  engine.start(1, kApiKey, "example.org", "Example", varko::remoting::ClientTypeHeadset, "example-client", "Example");

  // One change at a time, each heard by the tray before the next: changes
  // faster than the sound server reports reach the program as fewer.
  LogCounter heard(session.StateFolder() / "VozeRudiv" / "logs", "Handle MicMute State Changed");
  bool mute = false;
  const auto changes = [&](int count) {
    for (int i = 0; i < count; ++i) {
      mute = !mute;
      const std::size_t before = heard.Count();
      calls.setSystemMicMuted(mute);
      if (!WaitFor([&] { return heard.Count() > before; })) return false;
    }
    return true;
  };
  ASSERT_TRUE(changes(300));
  const long before = ResidentKiB(program->Pid());
  ASSERT_TRUE(changes(1500));
  const long after = ResidentKiB(program->Pid());
  // What a change kept was some 4 KB: 6 MB over these.
  RecordProperty("resident_growth_kib", std::to_string(after - before));
  EXPECT_LT(after, before + 2 * 1024) << "resident memory grew by " << (after - before) << " KiB";
  transport->close();
}

}  // namespace
