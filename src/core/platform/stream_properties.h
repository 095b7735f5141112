#pragma once
// What the program's audio streams tell the sound server about themselves: the stream properties
// of PulseAudio (which PipeWire's PulseAudio service takes as well). Whoever opens a stream on the
// server (the wave player now, the media library's call streams) creates it with these.
//
// The server's policies act on a stream's media.role, and the program declares none that makes the
// server act on other programs' sound. A "phone" stream would have PulseAudio's module-role-cork
// (loaded by Debian's default configuration) pause and mute every music and video stream while a
// call lasts, and its companions route such a stream to another device and put the server's echo
// canceller in front of it. The program pauses media players itself, through MPRIS, when its
// voice environment is made (wave::VoiceEnvironment), and only so.

#include <string>
#include <utility>
#include <vector>

namespace audio {

enum class StreamUse {
  Call,   // the voice of a call, either way: no media.role
  // Ring tones, alerts and the other sounds the wave player plays: no media.role either. Desktops
  // give "event" streams the volume of their system sounds, and a user who silences those must
  // still hear the phone ring.
  Sound,
};

// Keys and values, in the order a stream's property list takes them ("media.name", …).
typedef std::vector<std::pair<std::string, std::string>> StreamProperties;

StreamProperties StreamPropertiesFor(StreamUse use);

}  // namespace audio
