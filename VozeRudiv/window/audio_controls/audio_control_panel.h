#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>
#include <wx/bitmap.h>
#include <wx/panel.h>

#include "brisolutils/signal.h"
#include "engine/account/user_account_event.h"
#include "engine/cti/cti_device_info.h"

class wxBitmapButtonEx;
class wxScrollEvent;
class wxStaticBitmap;

namespace mdl {
class ICallManager;
class ICTIDeviceInfoManager;
class IRemoteSettings;
class IRemoteSettingsManager;
class ISettingsManager;
class ISoundSettings;
class IUserAccount;
namespace callcontrol {
class ICallControlManager;
class ICTICallControlManager;
struct OperationResult;
enum class RequestStatus : std::int32_t;
}  // namespace callcontrol
}  // namespace mdl

namespace gui {

class VolumeSlider;

// What the audio panel works with. Nothing is owned; every pointer may be
// null (no sound settings: the controls show their first state and change
// nothing) and must outlive the panel.
struct AudioControlServices {
  mdl::ISoundSettings* sound = nullptr;
  // "/Audio/Profile", which the profile button switches.
  mdl::ISettingsManager* settings = nullptr;
  mdl::IUserAccount* account = nullptr;
  // The branding's picture at the panel's end, by file name; shown only when
  // the branding ships it.
  std::wstring brandingImage = L"powered_by_panel.png";
  // The device the server makes and answers calls with. With CTI version 5
  // (the configuration's "ctiv5"): the user's CTI devices, and the CTI call
  // control told of the choice; null: the button stays disabled. Otherwise
  // the device kind stored in "/advanced-call-options/answer-place-type",
  // told to the remote call control (`callControl`), whose registered
  // devices also enable the button.
  mdl::ICTIDeviceInfoManager* ctiDevices = nullptr;
  mdl::callcontrol::ICTICallControlManager* ctiCallControl = nullptr;
  mdl::callcontrol::ICallControlManager* callControl = nullptr;
  mdl::ICallManager* callManager = nullptr;
  // The configuration in force, read afresh each time the mode matters; and
  // its source, whose new documents re-read the choice.
  std::function<boost::shared_ptr<const mdl::IRemoteSettings>()> remoteSettings;
  mdl::IRemoteSettingsManager* remoteSettingsManager = nullptr;
};

// The strip of audio controls of the main windows: the call-control device
// button, the microphone mute button, the speaker/headset profile button
// with the speaker's level and the speaker volume slider, then the
// branding's picture. It shows the sound settings' state and writes the
// user's changes back to them; the buttons change their pictures only when
// the sound settings report the new state. GUI thread.
class AudioControlPanel : public wxPanel {
 public:
  static constexpr int kCallControlButtonId = 6046;
  static constexpr int kMuteButtonId = 6030;
  static constexpr int kSpeakerButtonId = 6031;
  static constexpr int kLevels = 4;

  AudioControlPanel(wxWindow* parent, bool vertical, AudioControlServices services);
  ~AudioControlPanel() override;
  AudioControlPanel(const AudioControlPanel&) = delete;
  AudioControlPanel& operator=(const AudioControlPanel&) = delete;

  void ShowCallControlButton(bool show);
  // Raised whenever the call-control choice changed or was read again.
  Signal<void()>::Connection ConnectOnCallWithChanged(const Signal<void()>::Slot& slot) {
    return callWithChanged_.Connect(slot);
  }
  // The main frame's call-with menus changed the choice.
  void OnCallWithUpdate();

  // The level picture (0 to 3) of a volume on a scale up to `max`: 0 only at
  // silence, then in four equal steps.
  static int SpeakerLevel(int value, int max);

  wxBitmapButtonEx* GetCallControlButton() const { return callControlButton_; }
  wxBitmapButtonEx* GetMuteButton() const { return muteButton_; }
  wxBitmapButtonEx* GetSpeakerButton() const { return speakerButton_; }
  VolumeSlider* GetVolumeSlider() const { return slider_; }
  wxStaticBitmap* GetBrandingBitmap() const { return branding_; }
  bool IsShownMuted() const { return shownMute_; }
  int GetShownLevel() const { return shownLevel_; }
  bool IsShownHeadset() const { return shownHeadset_; }
  bool IsDragging() const { return dragging_; }
  bool IsSignedIn() const { return signedIn_; }
  // The device the button shows; empty before a choice is known.
  const mdl::CTIDeviceInfo& GetShownDevice() const { return shownDevice_; }
  // The device kind the choice stands for (CallControlStatus::CallControlStatusID).
  int GetCallControlStatus() const { return status_; }
  // Opens the device menu at the button; what is chosen there applies once
  // the menu is closed (as a click does).
  void ShowCallControlMenu();

 private:
  struct ImageSet {
    std::array<wxBitmap, 5> states;  // normal, hover, pressed, focused, disabled
  };

  void InitialiseImages(bool dark);
  void InitialiseCTIDeviceImages(const std::wstring& theme);
  void InitialiseLevelImages(bool dark);
  static ImageSet LoadSet(const std::wstring& base, bool withDisabled);
  static void Apply(wxBitmapButtonEx& button, const ImageSet& set);

  void OnMainMuteBtn(wxCommandEvent& event);
  void OnMainAudioSpeakerBtn(wxCommandEvent& event);
  void OnMicMuteStateChanged(bool muted);
  void UpdateMicMuteButton(bool muted);
  void OnScrollThumbTrack(wxScrollEvent& event);
  void OnScrollThumbRelease(wxScrollEvent& event);
  void OnScroll(wxScrollEvent& event);
  void PushVolume();
  void OnSpeakerVolumeChanged();
  void RefreshAudioState();
  void UpdateSpeakerButton();
  void OnNetworkManagerStateChange(const mdl::UserAccountEventPtr& event);

  // The call-control device choice: the button opens the device menu; the
  // button shows the chosen device.
  void OnCallControlStatusBtn(wxCommandEvent& event);
  void OnCallControlStatusSelected(int status);
  void OnCTIv5CallControlStatusSelected(int status, const mdl::CTIDeviceInfo& device);
  void OnCallControlQueryDevicesStatusChanged(mdl::callcontrol::RequestStatus status);
  void UpdateCallControlState();
  void UpdateCallControlStateCTIv5();
  void UpdateCallControlButtonState(int status);
  void UpdateCallControlButtonState(int status, const mdl::CTIDeviceInfo& device);
  void RefreshCallControl();
  bool IsCallControlEnabled() const;
  bool IsCtiv5() const;
  // The classic choice as stored: "soft" when none is.
  std::wstring GetCallControlDevice() const;

  AudioControlServices services_;
  wxBitmapButtonEx* callControlButton_ = nullptr;
  wxBitmapButtonEx* muteButton_ = nullptr;
  wxBitmapButtonEx* speakerButton_ = nullptr;
  VolumeSlider* slider_ = nullptr;
  wxStaticBitmap* branding_ = nullptr;

  ImageSet muteImages_;
  ImageSet unmuteImages_;
  ImageSet unknownDeviceImages_;
  // The classic device kinds' sets, by status (0 to 7; 6 is the unknown
  // device's): empty where a kind has none.
  std::array<ImageSet, 8> classicDeviceImages_;
  std::array<ImageSet, kLevels> speakerLevels_;
  std::array<ImageSet, kLevels> headsetLevels_;

  bool shownMute_ = false;
  int shownLevel_ = 0;
  bool shownHeadset_ = false;
  bool dragging_ = false;
  bool signedIn_ = false;
  mdl::CTIDeviceInfo shownDevice_;
  int status_ = 0;
  Signal<void()> callWithChanged_;
  // Connections last: they end first, so no signal reaches a panel in
  // destruction.
  Signal<void(int)>::Connection speakerVolumeConnection_;
  Signal<void(bool)>::Connection micMuteConnection_;
  Signal<void()>::Connection accountConnection_;
  Signal<void()>::Connection devicesConnection_;
  Signal<void()>::Connection deviceGoneConnection_;
  Signal<void()>::Connection remoteSettingsConnection_;
  Signal<void()>::Connection queryDevicesConnection_;
};

}  // namespace gui
