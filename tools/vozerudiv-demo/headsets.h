#pragma once

namespace demo {

// vozerudiv-demo --headsets [--seconds <n>] [--replay <folder>]
// Watches the machine's Jabra and Plantronics headsets through the
// program's HID telephony layer for the seconds given (30 unless given):
// says each headset attached or removed with the lamps it has, and each
// button as the layer reads it; the off-hook and mute lamps follow the hook
// switch and the mute button, so that the headset shows it is heard. With
// --replay it plugs in the recorded headsets of the folder instead (each
// <name>.rdesc with its <name>.reports, as in tests/fixtures/hid), plays
// their reports in order, and also says the output reports written. Returns
// 0, 1 when the layer cannot watch the machine (udev missing) or a recording
// cannot be read, 2 for a command line it cannot read.
int WatchHeadsetsFromCommandLine(int argc, char** argv);

}  // namespace demo
