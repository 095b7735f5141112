// vozerudiv-addressbook: the program's address books in a process of their
// own. Evolution Data Server's client library brings libsoup 3, and a
// process that also holds the web engine's libsoup 2 is aborted by it; so
// the program starts this helper with the first search and hands it the
// searches over the socket it inherits (--channel-fd=N). The helper ends
// when the program closes its end, or when the program ends.
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/addressbook/address_book_wire.h"
#include "engine/addressbook/eds_address_books.h"

namespace {

namespace wire = mdl::addressbook::wire;

// Far beyond a request, which holds a name or a number.
constexpr std::size_t kMaxRequestBuffer = 1u << 20;

class Helper {
 public:
  Helper(int fd, GMainLoop* loop) : fd_(fd), loop_(loop), books_(mdl::addressbook::MakeAddressBookSession()) {
    books_->Warm();
    g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &Helper::OnReadable, this);
  }

 private:
  static gboolean OnReadable(gint, GIOCondition, gpointer data) {
    return static_cast<Helper*>(data)->Read() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  bool Read() {
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return End();
    input_.append(buffer, static_cast<std::size_t>(n));
    for (;;) {
      wire::Message message;
      const wire::Taken taken = wire::Take(input_, message);
      if (taken == wire::Taken::kNothing) break;
      if (taken == wire::Taken::kBad) return End();
      if (message.kind == wire::Kind::kSearch) {
        Search(message);
      } else if (message.kind == wire::Kind::kCancel) {
        searches_.erase(message.id);
      } else {
        return End();
      }
    }
    return input_.size() <= kMaxRequestBuffer || End();
  }

  void Search(const wire::Message& request) {
    const std::uint32_t id = request.id;
    searches_[id] = books_->Start(request.query, [this, id](std::vector<::Contact> records, const std::wstring& error) {
      wire::Message answer;
      answer.id = id;
      if (error.empty()) {
        answer.kind = wire::Kind::kRecords;
        answer.records = std::move(records);
      } else {
        answer.kind = wire::Kind::kFailure;
        answer.error = error;
      }
      // The search's handle goes from the loop, not inside its own answer.
      Write(wire::Encode(answer));
      ended_.push_back(id);
      g_idle_add(&Helper::OnIdle, this);
    });
  }

  static gboolean OnIdle(gpointer data) {
    auto* self = static_cast<Helper*>(data);
    for (std::uint32_t id : self->ended_) self->searches_.erase(id);
    self->ended_.clear();
    return G_SOURCE_REMOVE;
  }

  void Write(const std::string& frame) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
      const ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        End();
        return;
      }
      sent += static_cast<std::size_t>(n);
    }
  }

  bool End() {
    g_main_loop_quit(loop_);
    return false;
  }

  const int fd_;
  GMainLoop* loop_;
  std::shared_ptr<mdl::addressbook::IAddressBookSearcher> books_;
  std::string input_;
  std::map<std::uint32_t, std::unique_ptr<mdl::addressbook::IAddressBookSearcher::Search>> searches_;
  std::vector<std::uint32_t> ended_;
};

}  // namespace

int main(int argc, char** argv) {
  int fd = -1;
  const std::string prefix = "--channel-fd=";
  if (argc == 2 && std::strncmp(argv[1], prefix.c_str(), prefix.size()) == 0) {
    char* end = nullptr;
    const long value = std::strtol(argv[1] + prefix.size(), &end, 10);
    if (end && *end == '\0' && value > 2 && value < 1024) fd = static_cast<int>(value);
  }
  int type = 0;
  socklen_t length = sizeof type;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    std::fprintf(stderr, "%s is started by the program: it takes the address-book searches over the socket "
                         "that --channel-fd=N names\n", argc > 0 ? argv[0] : "vozerudiv-addressbook");
    return 2;
  }
  // Never outlives the program, even one that could not close its end.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 0;
  signal(SIGPIPE, SIG_IGN);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    Helper helper(fd, loop);
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return 0;
}
