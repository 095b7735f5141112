#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "platform/wave_device_ids.h"

class AutoStartManager;
class CallToManager;
class wxWindow;

namespace mdl {
class IAppSettings;
class IRemoteSettings;
class ISettingsManager;
}  // namespace mdl

namespace wave {
class WavePlayer;
}

namespace gui {

// The desktop contact store as the general page shows it ("Integrate with
// %1%", "Use extended search with %1%").
struct ContactStoreSwitch {
  // Empty: no store installed; neither box is shown.
  std::wstring name;
  bool enabled = false;
  bool supportsExtendedSearch = false;
  // Switches the integration; false when that failed.
  std::function<bool(bool enable)> setEnabled;
};

// What the preferences dialog and its pages take from the rest of the
// program. The program fills it from its services
// (ProgramPreferenceServices); tests give their own. An empty function is
// a part the program does not have: the control that needs it is left
// disabled (or, for the devices, the lists are empty).
struct PreferenceServices {
  mdl::ISettingsManager* settings = nullptr;          // required
  const mdl::IAppSettings* branding = nullptr;        // null: no branding defaults
  const mdl::IRemoteSettings* remoteSettings = nullptr;  // null: no configuration document yet
  // Keeps `remoteSettings` while the dialog is open, when it is a document
  // a refresh may replace.
  boost::shared_ptr<const mdl::IRemoteSettings> remoteSettingsHeld;
  // The main views the user may run: 0 standard, 1 attendant, 2 razever idiravuri.
  std::set<int> availableViews{0};
  std::wstring applicationName;
  // The folder of config.dat (copied ring tones go into "ringtones" in it)
  // and the folder of the program's sounds (the standard "ring.wav").
  std::wstring configFolder;
  std::wstring soundsFolder;

  // Throw MixerException when the sound server cannot be asked.
  std::function<wave::DeviceList()> inputDevices;
  std::function<wave::DeviceList()> outputDevices;
  // The ringer device in use (the sound settings' resolved one); -1 the default.
  std::function<int()> ringerDevice;
  // wave::WavePlayer::Create's contract.
  std::function<std::unique_ptr<wave::WavePlayer>(const std::wstring& path, int device, bool loop)> createPlayer;
  // A wave file the user chose, or empty when the choice was cancelled.
  std::function<std::wstring(wxWindow* parent)> chooseSoundFile;
  // Whether a connected headset integration controls the device.
  std::function<bool(const std::wstring& deviceName)> hasCallControl;

  std::function<std::unique_ptr<AutoStartManager>()> createAutoStart;
  // Asked once by the general page; empty: no store.
  std::function<ContactStoreSwitch()> contactStore;
  std::function<std::unique_ptr<CallToManager>()> createCallTo;

  // Modal editors of other windows, run with the page as parent.
  std::function<void(wxWindow* parent)> editKeyBindings;
  std::function<void(wxWindow* parent)> editExternalApplications;
  std::function<void(wxWindow* parent)> editMessageTemplates;
};

// The running program's, for the preferences of that main window (whose
// key bindings the key-binding editor edits); throws std::logic_error
// outside the program.
PreferenceServices ProgramPreferenceServices(wxWindow* mainWindow);

}  // namespace gui
