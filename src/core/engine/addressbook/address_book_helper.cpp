#include "engine/addressbook/address_book_helper.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/addressbook/address_book_wire.h"

extern char** environ;

namespace mdl::addressbook {

namespace {

// The helper's end of the socket pair, as its command line names it.
constexpr int kHelperChannelFd = 3;

class AddressBookHelper : public IAddressBookSearcher, public std::enable_shared_from_this<AddressBookHelper> {
 public:
  explicit AddressBookHelper(std::string program) : program_(std::move(program)) {}
  ~AddressBookHelper() override {
    if (idle_) g_source_remove(idle_);
    Stop();
  }

  std::unique_ptr<Search> Start(const AddressBookQuery& query, Done done) override;
  bool Answers() const override { return answered_; }
  bool Available() const override { return !program_.empty() && access(program_.c_str(), X_OK) == 0; }
  void Unresponsive() override {
    if (pid_ > 0) Lost(L"The address-book helper did not answer in time");
  }

 private:
  struct Waiting {
    Done done;
    // Set once the search has failed; its answer comes from the loop.
    std::wstring failure;
  };
  struct Running : Search {
    std::weak_ptr<AddressBookHelper> helper;
    std::uint32_t id = 0;
    ~Running() override {
      if (const auto h = helper.lock()) h->Cancel(id);
    }
  };

  bool Launch(std::wstring& error);
  void Stop();
  // Ends the helper; every search waiting on it fails with the message.
  void Lost(const std::wstring& message);
  void Cancel(std::uint32_t id);
  bool Send(const wire::Message& message);
  void FailLater(std::uint32_t id, const std::wstring& message);
  static gboolean OnReadable(gint fd, GIOCondition condition, gpointer data);
  static gboolean OnIdle(gpointer data);
  void Read();
  void Answer(wire::Message message);

  const std::string program_;
  pid_t pid_ = -1;
  int fd_ = -1;
  guint watch_ = 0;
  guint idle_ = 0;
  std::string input_;
  std::uint32_t lastId_ = 0;
  std::map<std::uint32_t, Waiting> waiting_;
  bool answered_ = false;
};

std::unique_ptr<IAddressBookSearcher::Search> AddressBookHelper::Start(const AddressBookQuery& query, Done done) {
  auto running = std::make_unique<Running>();
  running->helper = weak_from_this();
  running->id = ++lastId_;
  waiting_[running->id].done = std::move(done);
  std::wstring error;
  if (pid_ <= 0 && !Launch(error)) {
    FailLater(running->id, L"The address-book helper cannot be started: " + error);
    return running;
  }
  wire::Message message;
  message.kind = wire::Kind::kSearch;
  message.id = running->id;
  message.query = query;
  Send(message);
  return running;
}

bool AddressBookHelper::Launch(std::wstring& error) {
  if (!Available()) {
    error = L"there is no " + brisol::Utf8ToWide(program_);
    return false;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = brisol::Utf8ToWide(std::strerror(errno));
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Cleared of its close-on-exec flag by the duplication; nothing else of
  // the program's reaches the helper.
  posix_spawn_file_actions_adddup2(&actions, pair[1], kHelperChannelFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kHelperChannelFd + 1);
  const std::string channel = "--channel-fd=" + std::to_string(kHelperChannelFd);
  char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>(channel.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  if (spawned != 0) {
    close(pair[0]);
    error = brisol::Utf8ToWide(std::strerror(spawned));
    return false;
  }
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  fd_ = pair[0];
  input_.clear();
  watch_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &AddressBookHelper::OnReadable,
                         this);
  BLOG_INFO(brisol::log_channel::contactstore) << L"Address-book helper started, process " << pid_;
  return true;
}

void AddressBookHelper::Stop() {
  if (watch_) g_source_remove(watch_);
  watch_ = 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  input_.clear();
  if (pid_ > 0) {
    // It may be stuck: not asked twice.
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

void AddressBookHelper::Lost(const std::wstring& message) {
  BLOG_WARNING(brisol::log_channel::contactstore) << message << L" (process " << pid_ << L")";
  Stop();
  for (auto& [id, waiting] : waiting_) {
    if (waiting.failure.empty()) FailLater(id, message);
  }
}

void AddressBookHelper::FailLater(std::uint32_t id, const std::wstring& message) {
  waiting_[id].failure = message;
  if (!idle_) idle_ = g_idle_add(&AddressBookHelper::OnIdle, this);
}

gboolean AddressBookHelper::OnIdle(gpointer data) {
  auto* self = static_cast<AddressBookHelper*>(data);
  self->idle_ = 0;
  const auto keep = self->shared_from_this();
  // One at a time, looked up again: an answer may cancel or start others.
  for (;;) {
    auto failed = self->waiting_.begin();
    while (failed != self->waiting_.end() && failed->second.failure.empty()) ++failed;
    if (failed == self->waiting_.end()) break;
    Waiting waiting = std::move(failed->second);
    self->waiting_.erase(failed);
    waiting.done({}, waiting.failure);
  }
  return G_SOURCE_REMOVE;
}

void AddressBookHelper::Cancel(std::uint32_t id) {
  const auto found = waiting_.find(id);
  if (found == waiting_.end()) return;
  const bool sent = found->second.failure.empty();
  waiting_.erase(found);
  if (sent && fd_ >= 0) {
    wire::Message message;
    message.kind = wire::Kind::kCancel;
    message.id = id;
    Send(message);
  }
}

bool AddressBookHelper::Send(const wire::Message& message) {
  const std::string frame = wire::Encode(message);
  std::size_t sent = 0;
  while (sent < frame.size() && fd_ >= 0) {
    const ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Requests are small: a socket that takes none is a helper that
      // reads none (or one gone).
      Lost(n < 0 && errno == EAGAIN ? L"The address-book helper takes no requests"
                                    : L"The address-book helper ended");
      return false;
    }
  }
  return fd_ >= 0;
}

gboolean AddressBookHelper::OnReadable(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<AddressBookHelper*>(data);
  const auto keep = self->shared_from_this();
  self->Read();
  // Read leaves the watch in place, or removed it with the helper.
  return self->watch_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void AddressBookHelper::Read() {
  char buffer[64 * 1024];
  bool ended = false;
  for (;;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) {
      input_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    break;
  }
  // Answers that came whole before an end are still given.
  for (;;) {
    wire::Message message;
    const wire::Taken taken = wire::Take(input_, message);
    if (taken == wire::Taken::kNothing) break;
    if (taken == wire::Taken::kBad || (message.kind != wire::Kind::kRecords && message.kind != wire::Kind::kFailure)) {
      watch_ = 0;  // the loop removes it on return
      Lost(L"The address-book helper sent what cannot be read");
      return;
    }
    Answer(std::move(message));
    // An answer's listener may have ended the helper (a request not taken).
    if (fd_ < 0) return;
  }
  if (ended) {
    watch_ = 0;
    Lost(L"The address-book helper ended");
  }
}

void AddressBookHelper::Answer(wire::Message message) {
  const auto found = waiting_.find(message.id);
  // Cancelled, or already failed: dropped.
  if (found == waiting_.end() || !found->second.failure.empty()) return;
  Done done = std::move(found->second.done);
  waiting_.erase(found);
  if (message.kind == wire::Kind::kRecords) {
    answered_ = true;
    done(std::move(message.records), std::wstring());
  } else {
    done({}, message.error.empty() ? std::wstring(L"The address book failed") : message.error);
  }
}

}  // namespace

std::shared_ptr<IAddressBookSearcher> MakeAddressBookHelper(const std::string& program) {
  return std::make_shared<AddressBookHelper>(program);
}

}  // namespace mdl::addressbook
