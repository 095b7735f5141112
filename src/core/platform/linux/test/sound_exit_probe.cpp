// A program that uses the process-wide sound server and then ends, for the tests of how the
// process exits: 0 when it got as far as its own end, anything else from what happens after.
//
//   sound_exit_probe [--logger-after] [--kill-server <pid>]
//
// The server is the one $PULSE_SERVER names. --logger-after makes the first log record only once
// the sound server's watch runs, as in tests (the program itself makes the logger first);
// --kill-server kills that process (the server) once the watch has the devices, and waits until
// the watch has seen it go.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "brisolutils/log.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/server_watch.h"
#include "platform/linux/audio/sound_server.h"

namespace {

// Waits until the watch's copy is (or is no longer) the server's; false when it took too long.
bool AwaitListed(audio::ServerWatch& watch, bool listed) {
  std::mutex mutex;
  std::condition_variable changed;
  const auto subscription = watch.Subscribe([&] {
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::seconds(10), [&] {
    return watch.List(true).listed == listed && watch.List(false).listed == listed;
  });
}

}  // namespace

int main(int argc, char** argv) {
  bool loggerAfter = false;
  pid_t server = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--logger-after") == 0) {
      loggerAfter = true;
    } else if (std::strcmp(argv[i], "--kill-server") == 0 && i + 1 < argc) {
      server = static_cast<pid_t>(std::atol(argv[++i]));
      // Never a process group nor every process: kill() takes 0 and negative numbers so.
      if (server <= 1) {
        std::fprintf(stderr, "not a server's process id: %s\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (!loggerAfter) {
    BLOG_INFO(wave::log_channel::audio) << L"Exit probe started";
  }
  audio::ServerWatch& watch = audio::SoundServer::Default()->Watch();
  if (!AwaitListed(watch, true)) {
    std::fprintf(stderr, "the watch never listed the devices\n");
    return 3;
  }
  if (loggerAfter) {
    BLOG_INFO(wave::log_channel::audio) << L"Exit probe has the devices";
  }
  if (server > 0) {
    if (::kill(server, SIGKILL) != 0 || !AwaitListed(watch, false)) {
      std::fprintf(stderr, "the watch never saw the server go\n");
      return 4;
    }
  }
  std::fprintf(stderr, "probe done\n");
  return 0;
}
