/*
 * Reduces messages to shapes and counts each key's lines under one mutex, so that Admit can refuse
 * the excess and report it with the next line admitted.
 */
#include "brisolutils/log_repeats.h"

#include <cwctype>

namespace brisol {
namespace logging {

namespace {

// Past this many shapes, those whose window is over are forgotten: a run
// of lines that never repeat keeps no memory.
constexpr std::size_t kMostShapes = 4096;
constexpr std::size_t kShapeLength = 120;

}  // namespace

RepeatFilter::RepeatFilter(std::chrono::milliseconds window, std::size_t perWindow)
    : window_(window), perWindow_(perWindow) {}

bool RepeatFilter::Admit(const std::wstring& shape, std::chrono::steady_clock::time_point now, std::size_t& leftOut) {
  leftOut = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shapes_.size() >= kMostShapes) {
    for (auto it = shapes_.begin(); it != shapes_.end();) {
      // A shape still owing a count stays, or that count would never be reported; the map can
      // therefore outgrow the limit.
      it = now - it->second.since >= window_ && it->second.leftOut == 0 ? shapes_.erase(it) : std::next(it);
    }
  }
  auto [found, made] = shapes_.try_emplace(shape);
  Shape& entry = found->second;
  // The window runs from the shape's own first line, and leftOut outlives it: with 20 allowed, 25
  // quick lines leave 5, reported by the first line after the window.
  if (made || now - entry.since >= window_) {
    entry.since = now;
    entry.written = 0;
  }
  if (entry.written >= perWindow_) {
    ++entry.leftOut;
    return false;
  }
  ++entry.written;
  leftOut = entry.leftOut;
  entry.leftOut = 0;
  return true;
}

std::wstring RepeatFilter::ShapeOf(const std::wstring& message) {
  std::wstring shape;
  for (const wchar_t c : message) {
    if (c == L'\n' || c == L'=' || shape.size() >= kShapeLength) break;
    if (!std::iswdigit(static_cast<wint_t>(c))) shape += c;
  }
  return shape;
}

}  // namespace logging
}  // namespace brisol
