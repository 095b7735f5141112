// Three libraries the program uses make socket pairs without close-on-exec
// that live as long as the process: libcurl's multi handle its wake-up pair
// (curl_multi_init), sofia's event ports their mailbox pair and Thrift's
// servers and clients the pair that interrupts their blocking calls. Every
// process the program starts (the web engine's, the address book helper)
// would hold both ends of each. Their calls go through the PLT, so this
// socketpair(), found in the program before the C library's, sees them and
// adds SOCK_CLOEXEC. Every other caller's pairs are made as asked: the web
// engine hands one end of its own pairs to its processes on purpose.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <sys/socket.h>

namespace {

// The code of the libraries whose pairs are marked, found once.
class LibraryCode {
 public:
  LibraryCode() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          if (!info->dlpi_name) return 0;
          if (!std::strstr(info->dlpi_name, "/libcurl.so") && !std::strstr(info->dlpi_name, "/libsofia-sip-ua.so") &&
              !std::strstr(info->dlpi_name, "/libthrift")) {
            return 0;
          }
          auto& ranges = static_cast<LibraryCode*>(data)->ranges_;
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
            const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            ranges.emplace_back(start, start + segment.p_memsz);
          }
          return 0;
        },
        this);
  }

  bool Holds(const void* code) const {
    const auto address = reinterpret_cast<std::uintptr_t>(code);
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [address](const auto& range) { return address >= range.first && address < range.second; });
  }

 private:
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges_;
};

}  // namespace

extern "C" int socketpair(int domain, int type, int protocol, int fds[2]) noexcept {
  using SocketPair = int (*)(int, int, int, int[2]);
  static const auto real = reinterpret_cast<SocketPair>(dlsym(RTLD_NEXT, "socketpair"));
  static const LibraryCode libraries;
  if (libraries.Holds(__builtin_return_address(0))) type |= SOCK_CLOEXEC;
  return real(domain, type, protocol, fds);
}
