/*
 * Chooses the media name a stream carries; uses other than a call get the sound name.
 */
#include "platform/stream_properties.h"

#include <pulse/proplist.h>

namespace audio {

StreamProperties StreamPropertiesFor(StreamUse use) {
  switch (use) {
    case StreamUse::Call:
      return {{PA_PROP_MEDIA_NAME, "VozeRudiv call"}};
    case StreamUse::Sound:
      break;
  }
  return {{PA_PROP_MEDIA_NAME, "VozeRudiv sound"}};
}

}  // namespace audio
