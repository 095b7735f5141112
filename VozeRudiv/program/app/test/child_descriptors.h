#pragma once
// What the program's children hold of the program: its sockets (a socket's
// inode is its own: a child that has it got it from the program) and the
// files of its own folders; their standard input and output, given on
// purpose, aside. Read from /proc while both run.
#include <map>
#include <string>

#include <boost/filesystem.hpp>
#include <unistd.h>

#include "support/process_tree.h"

namespace programtest {

// What a process's descriptors are open on, by number (the link text of
// /proc/<pid>/fd: "socket:[inode]", a path, "pipe:[inode]"...); empty when
// the process is gone or not ours to read.
inline std::map<int, std::string> DescriptorTargets(pid_t pid) {
  std::map<int, std::string> targets;
  const boost::filesystem::path folder = boost::filesystem::path("/proc") / std::to_string(pid) / "fd";
  boost::system::error_code error;
  for (boost::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    char target[4096];
    const ssize_t n = ::readlink(it->path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    targets[std::stoi(it->path().filename().string())] = std::string(target, static_cast<std::size_t>(n));
  }
  return targets;
}

struct ChildDescriptors {
  // One line for each descriptor a child holds of the program.
  std::string inherited;
  // The children whose descriptors could be read.
  std::size_t childrenRead = 0;
  std::size_t programSockets = 0;
};

inline ChildDescriptors InheritedByChildren(pid_t program, const boost::filesystem::path& ownFolders) {
  const std::string folders = ownFolders.string() + "/";
  std::map<std::string, int> own;
  ChildDescriptors found;
  for (const auto& [fd, target] : DescriptorTargets(program)) {
    const bool socket = target.rfind("socket:", 0) == 0;
    if (socket) ++found.programSockets;
    if (socket || target.rfind(folders, 0) == 0) own[target] = fd;
  }
  for (const pid_t child : testsupport::DescendantsNamed(program, "")) {
    const std::map<int, std::string> targets = DescriptorTargets(child);
    if (!targets.empty()) ++found.childrenRead;
    for (const auto& [fd, target] : targets) {
      if (fd <= 2) continue;
      const auto match = own.find(target);
      if (match == own.end()) continue;
      found.inherited += "process " + std::to_string(child) + " (" + testsupport::CommandName(child) + ") fd " +
                         std::to_string(fd) + ": " + target + ", the program's fd " + std::to_string(match->second) +
                         "\n";
    }
  }
  return found;
}

}  // namespace programtest
