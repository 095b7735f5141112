/*
 * Gathers standard input from the GLib loop: each read is added to `pending`, and whole lines move
 * from there to `lines` without their newline.
 */
#include "terminal_input.h"

#include <glib-unix.h>
#include <unistd.h>

namespace demo {

namespace {

gboolean OnInput(gint fd, GIOCondition, gpointer data) {
  auto& input = *static_cast<TerminalInput*>(data);
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) {
    input.ended = true;
    // G_SOURCE_REMOVE destroys the source, so the destructor must not find its id here.
    input.watch = 0;
    return G_SOURCE_REMOVE;
  }
  input.pending.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = input.pending.find('\n')) != std::string::npos;) {
    input.lines.push_back(input.pending.substr(0, end));
    input.pending.erase(0, end + 1);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

TerminalInput::TerminalInput() : watch(g_unix_fd_add(STDIN_FILENO, G_IO_IN, &OnInput, this)) {}

TerminalInput::~TerminalInput() {
  if (watch) g_source_remove(watch);
}

}  // namespace demo
