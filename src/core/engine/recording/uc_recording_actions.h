#pragma once

namespace mdl {

// What the server-side recording control reports, and the four actions it
// can ask for (2 to 5).
enum UC_RECORDING_ACTIONS : int {
  UC_RECORDING_NONE = 0,
  UC_RECORDING_FAILED = 1,
  UC_RECORDING_RESUME = 2,
  UC_RECORDING_PAUSE = 3,
  UC_RECORDING_DISCARD = 4,
  UC_RECORDING_SAVE = 5,
};

}  // namespace mdl
