#pragma once
// The program names audio devices by small int ids (the wave device ids of
// the settings and the voice engine); the sound server names them by text.
// The mapping between the two is stable across runs (kept in the user's data
// folder), so a device chosen once stays chosen.

#include <map>
#include <string>

namespace wave {

// Id → display name of the devices present now, ordered by id.
typedef std::map<int, std::wstring> DeviceList;

// Capture devices leave out the monitors of playback devices. Both throw MixerException when the
// sound server can't be asked. Ask on the GUI thread first: change reports arrive on that thread.
DeviceList GetInputDevices();
DeviceList GetOutputDevices();

// The sound server's name of a device, or empty for -1 (the default device)
// and for ids that name no device present now (also when the server can't be asked; that is logged).
std::string InputDeviceName(int waveId);
std::string OutputDeviceName(int waveId);

}  // namespace wave
