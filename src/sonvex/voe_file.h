#pragma once

#include <webrtc/common_types.h>

namespace webrtc {

// Playout of a sound file into a channel's output (the channel must be
// playing to be heard). Only WAVE files (kFileFormatWavFile) with 16-bit PCM,
// mono or stereo, at any rate.
class VoEFile {
 public:
  virtual int StartPlayingFileLocally(int channel, const char fileNameUTF8[1024], bool loop = false,
                                      FileFormats format = kFileFormatWavFile, float volumeScaling = 1.0,
                                      int startPointMs = 0, int stopPointMs = 0) = 0;
  virtual int StopPlayingFileLocally(int channel) = 0;
  // 1 while playing, 0 when not (a file that ended is not playing).
  virtual int IsPlayingFileLocally(int channel) = 0;

 protected:
  virtual ~VoEFile() = default;
};

}  // namespace webrtc
