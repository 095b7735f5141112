#include "resip/stack/stream_reads.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace resip {
namespace sofia {

namespace {

// Enough for the header section of any message the program exchanges; a
// longer one is read as sofia reads it.
constexpr std::size_t kPeekBytes = 8192;

// By socket, what is still to come of a message sofia has begun.
std::mutex g_restMutex;
std::unordered_map<int, std::size_t> g_rest;

bool NameIs(std::string_view name, std::string_view wanted) {
  return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The value of a Content-Length line ("Content-Length" or "l"), or nothing
// when `line` is another header; -1 when the value is not a number.
std::optional<long long> ContentLengthOf(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (!NameIs(name, "content-length") && !NameIs(name, "l")) return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
  if (value.empty() || value.size() > 12) return -1;
  long long length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

}  // namespace

std::size_t MessageLength(std::string_view head) {
  const std::size_t firstEnd = head.find('\n');
  if (firstEnd == std::string_view::npos || head.substr(0, firstEnd).find("SIP/2.0") == std::string_view::npos) {
    return 0;
  }
  long long contentLength = -1;
  std::size_t lineStart = firstEnd + 1;
  for (;;) {
    const std::size_t lineEnd = head.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) return 0;  // the header section goes on past `head`
    const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.empty() || line == "\r") break;
    if (line.front() == ' ' || line.front() == '\t') continue;  // a folded line of the header before
    const std::optional<long long> length = ContentLengthOf(line);
    if (!length) continue;
    if (*length < 0 || (contentLength >= 0 && contentLength != *length)) return 0;
    contentLength = *length;
  }
  if (contentLength < 0) return 0;
  std::size_t total = lineStart + static_cast<std::size_t>(contentLength);
  // Line ends between messages (keep-alives) go with the message before.
  while (total < head.size() && (head[total] == '\r' || head[total] == '\n')) ++total;
  return total;
}

std::size_t FramedLength(std::string_view head, std::size_t available) {
  const std::size_t length = MessageLength(head);
  return length <= available ? length : 0;
}

std::size_t StreamReadSize(int fd, std::size_t available) {
  // The rest of a message whose head was read before the rest of it came:
  // sofia goes on with that message, and what follows is the next one's.
  {
    std::lock_guard<std::mutex> lock(g_restMutex);
    if (const auto known = g_rest.find(fd); known != g_rest.end()) {
      const std::size_t take = std::min(known->second, available);
      if ((known->second -= take) == 0) g_rest.erase(known);
      return take;
    }
  }
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM) return available;
  thread_local char head[kPeekBytes];
  const ssize_t got = recv(fd, head, std::min(available, sizeof head), MSG_PEEK | MSG_DONTWAIT);
  if (got <= 0) return available;
  const std::size_t length = MessageLength(std::string_view(head, static_cast<std::size_t>(got)));
  if (!length) return available;
  if (length > available) {
    std::lock_guard<std::mutex> lock(g_restMutex);
    g_rest[fd] = length - available;
  }
  return std::min(length, available);
}

void ForgetStream(int fd) {
  std::lock_guard<std::mutex> lock(g_restMutex);
  g_rest.erase(fd);
}

}  // namespace sofia
}  // namespace resip
