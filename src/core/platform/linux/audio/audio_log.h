#pragma once

#include "brisolutils/log_channel.h"

namespace wave {
namespace log_channel {

// The channel of the audio layer: devices, lines, sound outputs.
extern brisol::LogChannel audio;

}  // namespace log_channel
}  // namespace wave
