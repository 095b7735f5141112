#include "platform/linux/audio/audio_log.h"

namespace wave {
namespace log_channel {

brisol::LogChannel audio(L"audio");

}  // namespace log_channel
}  // namespace wave
