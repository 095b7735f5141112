#pragma once

#include <functional>

namespace exchange {

// The outcome of an Exchange request, told once on the GUI thread: the HTTP
// status of an answer in the 200 range...
typedef std::function<void(long)> CompletionCallback;
// ...or the transfer's error code (0 when an answer came) and the HTTP
// status (0 when none came).
typedef std::function<void(int, long)> FailureCallback;

}  // namespace exchange
