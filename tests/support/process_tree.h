#pragma once
// The processes below one process, as /proc tells them: for tests that check
// which helpers a program started and whether they outlive it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// The processes descended from `ancestor` whose command name (at most 15
// characters, as the kernel keeps it) begins with `namePrefix`.
std::vector<pid_t> DescendantsNamed(pid_t ancestor, const std::string& namePrefix);

// The process's command name (as the kernel keeps it); empty when it is gone.
std::string CommandName(pid_t pid);

// Whether the process still runs (a zombie does not).
bool ProcessRuns(pid_t pid);

}  // namespace testsupport
