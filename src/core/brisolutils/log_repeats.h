#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace brisol {
namespace logging {

// Holds back the lines that repeat beyond a rate: a line written once for
// each message (a NOTIFY received, its answer sent) would otherwise fill
// the log files' whole allowance within minutes of a message storm and
// push out everything before it. Lines of one shape (their first line up
// to an "=", the digits left out: "recv 1204 bytes from tcp/127.0.0.1:5061"
// and "recv 987 bytes from tcp/127.0.0.1:5061" are one, and so are
// "onUpdateActive, resourceUri_=sip:ann@…" and "…=sip:bob@…") are written up to
// `perWindow` in each window of `window`; past that they are only counted,
// and the next one written is preceded by how many were left out. Any
// thread.
class RepeatFilter {
 public:
  RepeatFilter(std::chrono::milliseconds window, std::size_t perWindow);

  // Whether a line of `shape` coming `now` is written; when it is,
  // `leftOut` says how many of its shape were left out since the last one
  // written (0 for none).
  bool Admit(const std::wstring& shape, std::chrono::steady_clock::time_point now, std::size_t& leftOut);

  // A line's shape: its first line up to its first "=", at most 120
  // characters of it, without its digits.
  static std::wstring ShapeOf(const std::wstring& message);

 private:
  struct Shape {
    std::chrono::steady_clock::time_point since;
    std::size_t written = 0;
    std::size_t leftOut = 0;
  };

  const std::chrono::milliseconds window_;
  const std::size_t perWindow_;
  std::mutex mutex_;
  std::unordered_map<std::wstring, Shape> shapes_;
};

}  // namespace logging
}  // namespace brisol
