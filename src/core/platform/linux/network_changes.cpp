#include "platform/linux/network_changes.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <glib-unix.h>
#include <glib.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {
namespace network {

namespace {

std::wstring ErrorText(int error) {
  return brisol::Utf8ToWide(std::error_code(error, std::system_category()).message());
}

bool IsChange(const nlmsghdr& header) {
  switch (header.nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
    case RTM_NEWADDR:
    case RTM_DELADDR:
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct NetlinkNetworkChanges::Impl {
  ~Impl() {
    if (source != nullptr) {
      g_source_destroy(source);
      g_source_unref(source);
    }
    if (fd >= 0) close(fd);
  }

  bool Open() {
    fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
      BLOG_WARNING(brisol::log_channel::networkmonitor)
          << L"No rtnetlink socket, the network is polled: " << ErrorText(errno);
      return false;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
      BLOG_WARNING(brisol::log_channel::networkmonitor)
          << L"The rtnetlink groups cannot be joined, the network is polled: " << ErrorText(errno);
      close(fd);
      fd = -1;
      return false;
    }
    GMainContext* context = g_main_context_ref_thread_default();
    source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP));
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&Impl::OnReadable)),
                          this, nullptr);
    g_source_attach(source, context);
    g_main_context_unref(context);
    return true;
  }

  static gboolean OnReadable(gint, GIOCondition, gpointer data) {
    Impl* self = static_cast<Impl*>(data);
    // Nothing may unwind through GLib's C frames.
    try {
      if (self->Drain() && self->changed) self->changed();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::networkmonitor)
          << L"A network change could not be handled: " << brisol::Utf8ToWide(e.what());
    } catch (...) {
      BLOG_ERROR(brisol::log_channel::networkmonitor) << L"A network change could not be handled";
    }
    return G_SOURCE_CONTINUE;
  }

  // Reads every announcement queued; whether one of them was a change (or some were lost).
  bool Drain() {
    bool change = false;
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == ENOBUFS) {
          // The kernel dropped announcements: whatever they said, the state may have moved.
          change = true;
          continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && !failureLogged) {
          failureLogged = true;
          BLOG_WARNING(brisol::log_channel::networkmonitor)
              << L"Reading rtnetlink failed: " << ErrorText(errno);
        }
        return change;
      }
      if (n == 0) return change;
      int left = static_cast<int>(n);
      for (const nlmsghdr* header = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(header, left);
           header = NLMSG_NEXT(header, left)) {
        change = change || IsChange(*header);
      }
    }
  }

  int fd = -1;
  GSource* source = nullptr;
  std::function<void()> changed;
  bool failureLogged = false;
};

NetlinkNetworkChanges::NetlinkNetworkChanges() : impl_(std::make_unique<Impl>()) {}

NetlinkNetworkChanges::~NetlinkNetworkChanges() = default;

bool NetlinkNetworkChanges::Watch(std::function<void()> changed) {
  impl_->changed = std::move(changed);
  return impl_->fd >= 0 || impl_->Open();
}

}  // namespace network
}  // namespace mdl
