#include "resip/stack/stream_reads.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace resip {
namespace sofia {

namespace {

// Enough for the header section of any message the program exchanges; a
// longer one is read as sofia reads it.
constexpr std::size_t kPeekBytes = 8192;

// What the reads of one connection have told of the message sofia is in.
struct Stream {
  // Bytes still to come of the message sofia has begun.
  std::size_t rest = 0;
  // The next byte begins a message (or the line ends before one): true for
  // a connection not read yet.
  bool atStart = true;
  // The head of a message sofia has read before its header section was all
  // there.
  std::string begun;
};

std::mutex g_streamsMutex;
std::unordered_map<int, Stream> g_streams;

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
  std::lock_guard<std::mutex> lock(g_streamsMutex);
  Stream& stream = g_streams[fd];
  // The rest of a message whose head was read before the rest of it came:
  // sofia goes on with that message, and what follows is the next one's.
  if (stream.rest) {
    const std::size_t take = std::min(stream.rest, available);
    stream.rest -= take;
    stream.atStart = stream.rest == 0;
    return take;
  }
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM) return available;
  thread_local char peeked[kPeekBytes];
  const ssize_t got = recv(fd, peeked, std::min(available, sizeof peeked), MSG_PEEK | MSG_DONTWAIT);
  if (got <= 0) return available;
  // A header section cut short by the peer's segments is told whole by
  // what sofia has read of it and what came since.
  const std::string head = stream.begun + std::string(peeked, static_cast<std::size_t>(got));
  const std::size_t length = MessageLength(head);
  const std::size_t begun = stream.begun.size();
  stream.begun.clear();
  if (length > begun) {
    const std::size_t need = length - begun;
    stream.rest = need > available ? need - available : 0;
    stream.atStart = stream.rest == 0;
    return std::min(need, available);
  }
  // All there is of a message's head: sofia reads it, and the next bytes
  // are its rest.
  if (stream.atStart && static_cast<std::size_t>(got) == available && head.size() <= kPeekBytes && head[0] != '\r' &&
      head[0] != '\n') {
    stream.begun = head;
    return available;
  }
  stream.atStart = false;
  return available;
}

void ForgetStream(int fd) {
  std::lock_guard<std::mutex> lock(g_streamsMutex);
  g_streams.erase(fd);
}

}  // namespace sofia
}  // namespace resip
