#pragma once

#include <chrono>
#include <functional>

namespace demo {

// Runs the GUI thread's loop until `done` or the deadline; whether `done`.
bool RunUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

}  // namespace demo
