#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>
#include <wx/filename.h>
#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "program/single_instance/instance_channel.h"

namespace gui {
namespace {

constexpr char kTopic[] = "forward";

// Per user: the runtime folder when the session has one (it is the user's
// own, mode 0700), else the temporary folder with the user's id in the name.
wxString Folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return wxString::FromUTF8(runtime);
  }
  return wxFileName::GetTempDir();
}

wxString SocketPath() { return Folder() + wxString::Format("/vozerudiv-instance-%u.socket", unsigned(getuid())); }

// The arguments travel as one text, each ended by a NUL.
std::string Join(const std::vector<std::wstring>& arguments) {
  std::string joined;
  for (const std::wstring& argument : arguments) {
    joined += brisol::WideToUtf8(argument);
    joined += '\0';
  }
  return joined;
}

std::vector<std::wstring> Split(const char* data, size_t size) {
  std::vector<std::wstring> arguments;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      arguments.push_back(brisol::Utf8ToWide(current));
      current.clear();
    } else {
      current += data[i];
    }
  }
  return arguments;
}

class ForwardConnection : public wxConnection {
 public:
  explicit ForwardConnection(const IInstanceChannel::ForwardedHandler& handler) : handler_(handler) {}

  bool OnExec(const wxString& topic, const wxString& data) override { return false; }

  bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format) override {
    if (topic != kTopic) {
      return false;
    }
    const std::vector<std::wstring> arguments = Split(static_cast<const char*>(data), size);
    BLOG_INFO(brisol::log_channel::general) << L"Command line forwarded over the local socket";
    // After this call returns: the other start must not wait for what the
    // arguments lead to.
    wxTheApp->CallAfter([handler = handler_, arguments] {
      if (handler) {
        handler(arguments);
      }
    });
    return true;
  }

 private:
  IInstanceChannel::ForwardedHandler handler_;
};

class ForwardServer : public wxServer {
 public:
  explicit ForwardServer(IInstanceChannel::ForwardedHandler handler) : handler_(std::move(handler)) {}

  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    return topic == kTopic ? new ForwardConnection(handler_) : nullptr;
  }

 private:
  IInstanceChannel::ForwardedHandler handler_;
};

class LocalSocketInstanceChannel : public IInstanceChannel {
 public:
  Claim ClaimOrForward(const std::vector<std::wstring>& arguments, ForwardedHandler handler) override {
    // The lock is the running instance's until its process ends; one that
    // is ending took its socket away first: asked again until it lets go.
    return ClaimOnceTheOwnerLetsGo([&](int) -> std::optional<Claim> {
      // The checker tells whether the lock was free when it was made.
      checker_ = std::make_unique<wxSingleInstanceChecker>(
          wxString::Format("vozerudiv-instance-%u.lock", unsigned(getuid())), Folder());
      if (!checker_->IsAnotherRunning()) {
        // A socket left by an instance that crashed would refuse the
        // server; mostly there is none (wxRemoveFile would log that as an
        // error).
        RemoveSocket();
        server_ = std::make_unique<ForwardServer>(std::move(handler));
        if (!server_->Create(SocketPath())) {
          BLOG_ERROR(brisol::log_channel::general) << L"Cannot listen on " << SocketPath().ToStdWstring();
          server_.reset();
        }
        return Claim::owned;
      }
      wxClient client;
      std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", SocketPath(), kTopic));
      if (!connection) {
        BLOG_INFO(brisol::log_channel::general) << L"The running instance does not answer on "
                                                << SocketPath().ToStdWstring();
        return std::nullopt;
      }
      const std::string joined = Join(arguments);
      const bool sent = connection->Execute(joined.data(), joined.size(), wxIPC_PRIVATE);
      connection->Disconnect();
      if (sent) return Claim::forwarded;
      return std::nullopt;
    });
  }

  void Leaving() override {
    if (!server_) return;
    // The lock stays until the process ends; without the socket a new start
    // finds the instance running and taking no command line.
    server_.reset();
    RemoveSocket();
    BLOG_INFO(brisol::log_channel::general) << L"This instance is ending: a new start waits for it";
  }

  std::wstring Describe() const override { return L"local socket " + SocketPath().ToStdWstring(); }

  ~LocalSocketInstanceChannel() override { Leaving(); }

 private:
  static void RemoveSocket() {
    if (::unlink(SocketPath().utf8_str()) != 0 && errno != ENOENT) {
      BLOG_WARNING(brisol::log_channel::general)
          << L"Cannot remove " << SocketPath().ToStdWstring() << L": " << brisol::Utf8ToWide(std::strerror(errno));
    }
  }

  std::unique_ptr<wxSingleInstanceChecker> checker_;
  std::unique_ptr<ForwardServer> server_;
};

}  // namespace

std::unique_ptr<IInstanceChannel> CreateLocalSocketInstanceChannel() {
  return std::make_unique<LocalSocketInstanceChannel>();
}

}  // namespace gui
