#pragma once
// How much sofia reads at once from a TCP connection. sofia reads whatever
// the socket holds into the buffer of the message it starts, and carries
// the bytes after that message over into the next one's buffer: each
// message kept the rest of its read until its transaction ended, so a burst
// on one connection held memory growing with the square of its length. The
// layer's ioctl() tells sofia, when it asks how many bytes wait, the length
// of the first whole message there instead. Internal to the SIP layer.

#include <cstddef>
#include <string_view>

namespace resip {
namespace sofia {

// The length of the message framed at the start of `head` (the first bytes
// of `available` waiting on a connection), with the line ends that follow
// it within `head`; 0 when `head` does not tell it: no SIP start line, no
// end of the header section, no Content-Length or more than one, or a
// message longer than `available`.
std::size_t FramedLength(std::string_view head, std::size_t available);

// The length of the message framed at the start of `head` (with the line
// ends after it within `head`), however much of it is there; 0 when `head`
// does not tell it.
std::size_t MessageLength(std::string_view head);

// What sofia should read of the `available` bytes waiting on `fd`: the
// first message's length on a stream socket when its head shows it; of a
// message whose head came before the rest, that rest; else `available`.
// sofia reads every byte it was told.
std::size_t StreamReadSize(int fd, std::size_t available);

// Forgets what StreamReadSize knew of socket `fd`: the number is a new
// connection's now.
void ForgetStream(int fd);

}  // namespace sofia
}  // namespace resip
