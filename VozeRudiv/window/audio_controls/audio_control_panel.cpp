/*
 * Builds a strip of three buttons, a volume slider and an optional branding picture, and keeps it
 * in step with the sound settings and the chosen call device. User events write to a service, and
 * the service's signals lead back to handlers that redraw from the state read again. The device
 * choice has a classic and a CTIv5 path, picked by IsCtiv5 at the moment of use; both keep the
 * kind in status_ and end in an overload of UpdateCallControlButtonState. Pictures have to be
 * loaded before the buttons that start with them, and the slider has to exist before the speaker
 * button's level is worked out.
 */
#include "window/audio_controls/audio_control_panel.h"

#include <stdexcept>

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/account/iuser_account.h"
#include "engine/callcontrol/icti_call_control_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "platform/mixer_exception.h"
#include "settings/settings_operations.h"
#include "ui/base/translate.h"
#include "ui/call_device/call_control_status.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/volume_slider.h"
#include "window/frame/call_control_status_menu.h"

namespace gui {

namespace {

const wchar_t* const kProfileKey = L"/Audio/Profile";
const wchar_t* const kSpeakerProfile = L"Speaker";
const wchar_t* const kHeadsetProfile = L"Headset";
// The order matches the slots of ImageSet::states, so one index picks both the file and its slot.
// The disabled suffix comes last, which lets LoadSet leave it out by stopping one step earlier.
const wchar_t* const kStateSuffixes[] = {L"_n.png", L"_o.png", L"_p.png", L"_f.png", L"_d.png"};
// Indexed by the result of SpeakerLevel. The trailing underscore is part of the name, so the theme
// word is appended without one of its own.
const wchar_t* const kLevelNames[] = {L"zero_", L"one_", L"two_", L"three_"};
const wchar_t* const kAnswerPlaceKey = L"/advanced-call-options/answer-place-type";
// The pictures of the classic device kinds, by status (0 to 7).
const wchar_t* const kClassicDeviceStems[] = {L"device_desktop", L"device_deskphone", L"device_mobile",
                                              L"device_all",     L"device_fxs",       L"device_pbx",
                                              L"device_large_unknown_01", L"device_fax"};

}  // namespace

AudioControlPanel::AudioControlPanel(wxWindow* parent, bool vertical, AudioControlServices services)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      services_(std::move(services)) {
  auto* mainSizer = new wxBoxSizer(vertical ? wxVERTICAL : wxHORIZONTAL);
  SetSizer(mainSizer);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  mainSizer->Add(buttonRow, 0, 0, 0);

  if (services_.sound != nullptr) {
    // The reported number is dropped: the handler asks the sound settings again, so it works with
    // the value in force when it runs.
    speakerVolumeConnection_ = services_.sound->ConnectOnSpeakerVolumeChanged([this](int) { OnSpeakerVolumeChanged(); });
    micMuteConnection_ = services_.sound->ConnectOnMicMuteChanged([this](bool muted) { OnMicMuteStateChanged(muted); });
  }

  IControlLook& look = ControlLook();
  SetBackgroundColour(look.GetStyleColour(L"branding-main", wxColour(0, 114, 188)));
  const bool dark = look.IsBrandingDark();
  // Both loads come before the buttons, whose constructors take the first picture of a set. They
  // read the configuration through services_, which the initialiser list has already filled.
  InitialiseImages(dark);
  InitialiseLevelImages(dark);

  const wxSizerFlags buttonFlags = wxSizerFlags(0).Center().Border(wxTOP | wxBOTTOM, 10);
  // Which device places calls is chosen elsewhere; until it is known the
  // button shows the unknown device and stays disabled.
  callControlButton_ = new wxBitmapButtonEx(this, kCallControlButtonId, unknownDeviceImages_.states[0],
                                            wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                                            "button");
  Apply(*callControlButton_, unknownDeviceImages_);
  callControlButton_->SetToolTip(Tr("Call With / Call Control"));
  callControlButton_->Show();
  callControlButton_->Disable();
  buttonRow->AddSpacer(5);
  buttonRow->Add(callControlButton_, buttonFlags);

  muteButton_ = new wxBitmapButtonEx(this, kMuteButtonId, muteImages_.states[0], wxDefaultPosition, wxDefaultSize,
                                     wxBORDER_NONE, wxDefaultValidator, "button");
  // The unmuted look is set by hand here to match shownMute_, which starts as false.
  // UpdateMicMuteButton returns early when nothing changed, so it would not draw this first state
  // itself.
  Apply(*muteButton_, muteImages_);
  muteButton_->SetToolTip(Tr("Mute Microphone"));
  buttonRow->AddSpacer(5);
  buttonRow->Add(muteButton_, buttonFlags);

  speakerButton_ = new wxBitmapButtonEx(this, kSpeakerButtonId, speakerLevels_[0].states[0], wxDefaultPosition,
                                        wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
  // The silent level is a placeholder; RefreshAudioState below sets the real level, the profile's
  // pictures and the tooltip.
  Apply(*speakerButton_, speakerLevels_[0]);
  buttonRow->AddSpacer(5);
  buttonRow->Add(speakerButton_, buttonFlags);
  buttonRow->AddSpacer(vertical ? 5 : 13);

  auto* sliderColumn = new wxBoxSizer(wxVERTICAL);
  mainSizer->Add(sliderColumn, wxSizerFlags(0).Center());
  sliderColumn->AddSpacer(7);
  slider_ = new VolumeSlider(this, wxID_ANY);
  slider_->SetToolTip(Tr("Speaker Volume"));
  NameAfterToolTip(*slider_);
  sliderColumn->Add(slider_, 0, 0, 0);

  if (!services_.brandingImage.empty()) {
    // The picture is fetched before the control is created, so a missing one leaves branding_ null
    // and adds neither the stretch spacer nor an empty control.
    try {
      const wxBitmap& picture = look.GetBitmap(services_.brandingImage);
      branding_ = new wxStaticBitmap(this, wxID_ANY, picture, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
      mainSizer->AddStretchSpacer(1);
      mainSizer->Add(branding_, wxSizerFlags(0).Border(wxLEFT, 5).Center());
    } catch (const std::invalid_argument&) {
      // The branding ships no such picture: nothing at the end.
    }
  }

  Bind(wxEVT_BUTTON, &AudioControlPanel::OnCallControlStatusBtn, this, kCallControlButtonId);
  Bind(wxEVT_BUTTON, &AudioControlPanel::OnMainMuteBtn, this, kMuteButtonId);
  Bind(wxEVT_BUTTON, &AudioControlPanel::OnMainAudioSpeakerBtn, this, kSpeakerButtonId);
  // Scroll events are command events and travel up from the slider to its parent, so binding on
  // the panel is enough. The two thumb events have handlers of their own because they also keep
  // dragging_.
  Bind(wxEVT_SCROLL_THUMBTRACK, &AudioControlPanel::OnScrollThumbTrack, this);
  Bind(wxEVT_SCROLL_THUMBRELEASE, &AudioControlPanel::OnScrollThumbRelease, this);
  for (const wxEventTypeTag<wxScrollEvent>& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP,
                                                     wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                                                     wxEVT_SCROLL_CHANGED}) {
    Bind(type, &AudioControlPanel::OnScroll, this);
  }

  // Needs all the buttons and the slider: the speaker level is computed from the slider's
  // position, and the mute and speaker buttons are redrawn.
  RefreshAudioState();
  if (services_.ctiDevices != nullptr) {
    // A CTIv5 update does nothing while the device list is empty, so this signal is what brings
    // the button to life when the devices arrive after the panel was built.
    devicesConnection_ = services_.ctiDevices->ConnectOnDeviceInfoUpdated([this] { UpdateCallControlState(); });
    deviceGoneConnection_ =
        services_.ctiDevices->ConnectOnSelectedDeviceUnavailable([this] { UpdateCallControlState(); });
  }
  if (services_.remoteSettingsManager != nullptr) {
    remoteSettingsConnection_ = services_.remoteSettingsManager->ConnectSettingsChanged(
        [this](const mdl::IRemoteSettings&, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction*) {
          BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Remote Settings updated";
          UpdateCallControlState();
        });
  }
  if (services_.callControl != nullptr) {
    queryDevicesConnection_ = services_.callControl->ConnectOnQueryDevicesStatusChanged(
        [this](mdl::callcontrol::RequestStatus status, const mdl::callcontrol::OperationResult&) {
          OnCallControlQueryDevicesStatusChanged(status);
        });
  }
  // Reads the choice once for the start; from here on the signals connected above repeat it.
  UpdateCallControlState();
  if (services_.account != nullptr) {
    // The last event is replayed first, so signedIn_ is right for an account that signed in before
    // the panel existed and will not report it again.
    OnNetworkManagerStateChange(services_.account->GetLastEvent());
    accountConnection_ = services_.account->ConnectOnEvent(
        [this](const mdl::UserAccountEventPtr& event) { OnNetworkManagerStateChange(event); });
  }
}

AudioControlPanel::~AudioControlPanel() {
  // The slots capture this, so they are cut before any member goes away. The child windows still
  // exist at this point, because the window base class destroys them after this body.
  queryDevicesConnection_.reset();
  remoteSettingsConnection_.reset();
  devicesConnection_.reset();
  deviceGoneConnection_.reset();
  accountConnection_.reset();
  micMuteConnection_.reset();
  speakerVolumeConnection_.reset();
}

// Builds names as base, suffix: "mute_mic_small_light" gives "mute_mic_small_light_n.png" for the
// normal state. Without the disabled picture slot 4 stays an invalid bitmap, which Apply checks
// for. An exception from GetBitmap is not caught here and reaches the caller, so a base passed in
// must have all its pictures.
AudioControlPanel::ImageSet AudioControlPanel::LoadSet(const std::wstring& base, bool withDisabled) {
  ImageSet set;
  IControlLook& look = ControlLook();
  for (int state = 0; state < (withDisabled ? 5 : 4); ++state) {
    set.states[static_cast<std::size_t>(state)] = look.GetBitmap(base + kStateSuffixes[state]);
  }
  return set;
}

void AudioControlPanel::Apply(wxBitmapButtonEx& button, const ImageSet& set) {
  button.SetBitmapLabel(set.states[0]);
  button.SetBitmapCurrent(set.states[1]);
  // The qualified call names wxBitmapButton's own member, whatever wxBitmapButtonEx declares under
  // that name.
  button.wxBitmapButton::SetBitmapPressed(set.states[2]);
  button.SetBitmapFocus(set.states[3]);
  // Level sets come without a disabled picture. Skipping the empty slot keeps the one the button
  // already had instead of clearing it.
  if (set.states[4].IsOk()) {
    button.SetBitmapDisabled(set.states[4]);
  }
}

// Light pictures on a dark branding.
void AudioControlPanel::InitialiseImages(bool dark) {
  const std::wstring theme = dark ? L"_light" : L"_dark";
  muteImages_ = LoadSet(L"mute_mic_small" + theme, true);
  unmuteImages_ = LoadSet(L"unmute_mic_small" + theme, true);
  unknownDeviceImages_ = LoadSet(L"device_large_unknown_01" + theme, true);
  // Under CTIv5 the classic sets are left as they are, since that mode loads its pictures per
  // device in the other overload. A later classic update passes through here again and fills them.
  if (!IsCtiv5()) InitialiseCTIDeviceImages(theme);
}

// A picture the branding does not ship leaves its state empty.
void AudioControlPanel::InitialiseCTIDeviceImages(const std::wstring& theme) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Update Call Control Device Images";
  for (std::size_t status = 0; status < classicDeviceImages_.size(); ++status) {
    // Starting from an empty set drops pictures of the former branding, so a state the new one
    // does not ship cannot keep an old picture.
    ImageSet set;
    for (std::size_t state = 0; state < set.states.size(); ++state) {
      // Caught per picture, not per kind: one missing state leaves the other four of that kind in
      // place. Status 2 on a dark branding looks for "device_mobile_light_n.png" first.
      try {
        set.states[state] = ControlLook().GetBitmap(kClassicDeviceStems[status] + theme + kStateSuffixes[state]);
      } catch (const std::invalid_argument&) {
      }
    }
    classicDeviceImages_[status] = set;
  }
}

void AudioControlPanel::InitialiseLevelImages(bool dark) {
  // No leading underscore, unlike the theme in InitialiseImages, because the level name ends with
  // one: level 2 on a light branding gives "speaker_level_two_dark_n.png".
  const std::wstring theme = dark ? L"light" : L"dark";
  for (int level = 0; level < kLevels; ++level) {
    const auto at = static_cast<std::size_t>(level);
    speakerLevels_[at] = LoadSet(std::wstring(L"speaker_level_") + kLevelNames[level] + theme, false);
    headsetLevels_[at] = LoadSet(std::wstring(L"headset_level_") + kLevelNames[level] + theme, false);
  }
}

void AudioControlPanel::ShowCallControlButton(bool show) {
  callControlButton_->Show(show);
  // A sizer gives hidden windows no room, so the other controls move up only once the layout is
  // run again.
  Layout();
}

void AudioControlPanel::OnCallWithUpdate() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call With";
  if (IsCtiv5()) {
    UpdateCallControlStateCTIv5();
  } else {
    // No kind stored (all phones) keeps the kind shown.
    const std::wstring text = GetCallControlDevice();
    // An empty text leaves status_ untouched here, whereas UpdateCallControlState falls back to
    // this client. This path also tells the classic call control nothing; it only redraws and then
    // raises the signal.
    if (!text.empty()) status_ = CallControlStatus::FromCTIText(text);
    UpdateCallControlButtonState(status_);
  }
  callWithChanged_();
}

bool AudioControlPanel::IsCallControlEnabled() const {
  return services_.settings != nullptr && settings::IsCallControlEnabled(*services_.settings);
}

// No configuration counts as not CTIv5, so false can also mean that the mode is still unknown.
// UpdateCallControlState tests for that first, before it trusts the answer. The local copy keeps
// the configuration alive during the call.
bool AudioControlPanel::IsCtiv5() const {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  return remote && remote->IsCtiv5Enabled();
}

// As stored, another device than this one included: the button shows the
// user's choice, whatever the calls are placed with.
std::wstring AudioControlPanel::GetCallControlDevice() const {
  return services_.settings != nullptr ? services_.settings->GetString(kAnswerPlaceKey, L"soft") : L"soft";
}

void AudioControlPanel::UpdateCallControlState() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Update Call Control State";
  // Without a configuration neither mode is known: the button waits.
  if (!services_.remoteSettings || !services_.remoteSettings()) return;
  if (IsCtiv5()) {
    UpdateCallControlStateCTIv5();
    return;
  }
  using namespace CallControlStatus;
  status_ = VOZERUDIV;
  const std::wstring text = GetCallControlDevice();
  if (!text.empty()) status_ = FromCTIText(text);
  // Without call control the server places no call elsewhere: this device.
  if (services_.callControl != nullptr) {
    // The call control and the button can differ on purpose: with call control switched off this
    // client is reported, while the button goes on to show the stored kind in status_.
    services_.callControl->SetSelectedDevice(
        ToCTIText(IsCallControlEnabled() ? static_cast<CallControlStatusID>(status_) : VOZERUDIV));
  }
  UpdateCallControlButtonState(status_);
}

void AudioControlPanel::UpdateCallControlStateCTIv5() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Update Call Control State for CTIv5";
  // Nothing is known to show yet, so button, status_ and call control all keep their present state
  // until a signal calls again.
  if (services_.ctiDevices == nullptr || services_.settings == nullptr ||
      services_.ctiDevices->GetCTIDeviceInfoList().empty()) {
    return;
  }
  mdl::CTIDeviceInfo device;
  // The id stored in the settings wins if the list has it; otherwise the device manager's own
  // selection is shown. The stored id is not rewritten, so it counts again once its device is back
  // in the list.
  if (!services_.ctiDevices->GetCTIDeviceInfoByDeviceId(settings::GetDeviceInfoDeviceId(*services_.settings), device)) {
    device = services_.ctiDevices->GetSelectedDeviceInfo();
  }
  const auto status = CallControlStatus::FromCTIv5Text(device.deviceType);
  status_ = status;
  if (services_.ctiCallControl != nullptr) {
    services_.ctiCallControl->SetSelectedDevice(IsCallControlEnabled() ? CallControlStatus::ToCTIv5Text(status)
                                                                       : std::wstring(L"VOZERUDIV"));
  }
  UpdateCallControlButtonState(status, device);
}

void AudioControlPanel::UpdateCallControlButtonState(int status) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Update Call Control Button";
  // Lifts the disabled state left by the constructor or by an earlier kind without a picture.
  // Unlike the CTIv5 overload, this one does not ask whether call control is enabled.
  if (!callControlButton_->IsEnabled()) callControlButton_->Enable();
  // Every classic update loads the pictures again: a new branding shows.
  InitialiseImages(ControlLook().IsBrandingDark());
  // The array has eight sets, so 0 to 7 pass and -1 or 8 do not. The check has to come before the
  // status is used as an index.
  if (status < 0 || status >= static_cast<int>(classicDeviceImages_.size())) {
    // A kind without a picture (or an unknown text) cannot be chosen here:
    // the button keeps what it showed.
    callControlButton_->Disable();
    BLOG_INFO(brisol::log_channel::gui) << L"Call control button disabled: no picture for " << status;
    return;
  }
  Apply(*callControlButton_, classicDeviceImages_[static_cast<std::size_t>(status)]);
  // Classic mode shows a kind, not a CTI device. An id left over from CTIv5 would make
  // OnCTIv5CallControlStatusSelected ignore a later pick of that same device.
  shownDevice_ = mdl::CTIDeviceInfo();
  const std::wstring label = GetDeviceLabelForType(static_cast<CallControlStatus::CallControlStatusID>(status));
  callControlButton_->SetToolTip(label);
  BLOG_INFO(brisol::log_channel::gui) << L"Call control button: " << label;
  callControlButton_->Refresh();
  Update();
  Layout();
}

// Redraws from status_ and shownDevice_ as they stand, without reading the stored choice or
// telling a call control. A caller with a new choice has to store it in status_ first.
void AudioControlPanel::RefreshCallControl() {
  RefreshAudioState();
  if (IsCtiv5()) {
    UpdateCallControlButtonState(status_, shownDevice_);
  } else {
    UpdateCallControlButtonState(status_);
  }
  Update();
}

void AudioControlPanel::OnCallControlStatusSelected(int status) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle CallControlStatusSelected";
  // Picking the kind already shown ends here, so listeners of callWithChanged_ are not told about
  // a choice that did not change.
  if (status == status_) return;
  status_ = status;
  RefreshCallControl();
  callWithChanged_();
}

// A device registered for call control makes the button worth offering,
// also before a choice is known.
void AudioControlPanel::OnCallControlQueryDevicesStatusChanged(mdl::callcontrol::RequestStatus status) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle CallControlQueryDevicesStatusChanged";
  if (status != mdl::callcontrol::RequestStatus::Completed || services_.callControl == nullptr ||
      services_.callControl->GetRegisteredDevices().empty()) {
    return;
  }
  callControlButton_->Enable();
  Layout();
}

void AudioControlPanel::UpdateCallControlButtonState(int status, const mdl::CTIDeviceInfo& device) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Update Call Control Button";
  using namespace CallControlStatus;
  const wchar_t* stem = nullptr;
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  // Compares ids, not kinds: the user may have this client running on several machines, and only
  // the one with the configuration's own device id gets the handset picture and the fixed variant.
  const bool thisClient = remote && device.deviceId == remote->GetDeviceId();
  switch (status) {
    case VOZERUDIV: stem = thisClient ? L"device_large_call_handle" : L"device_large_desktop"; break;
    case DESKPHONE: stem = L"device_large_deskphone"; break;
    case MOBILE: stem = L"device_large_mobile"; break;
    case TABLET: stem = L"device_large_tablet"; break;
    case DECT: stem = L"device_large_dec"; break;
    case PBX: stem = L"device_large_pbx"; break;
    case THIRD_PARTY: stem = L"device_large_3rdparty"; break;
    default: break;
  }
  const std::wstring theme = ControlLook().IsBrandingDark() ? L"_light" : L"_dark";
  // This client takes "_01"; other devices supply their own variant. On a dark branding this
  // client's normal picture is therefore "device_large_call_handle_01_light_n.png".
  const std::wstring variant = stem && !thisClient ? device.GetSubTypeIconSuffix() : std::wstring(L"_01");
  Apply(*callControlButton_, stem ? LoadSet(stem + variant + theme, true) : unknownDeviceImages_);
  const bool usable = stem != nullptr && IsCallControlEnabled() && services_.ctiDevices != nullptr;
  callControlButton_->Enable(usable);
  // RefreshCallControl passes shownDevice_ itself as the device, so this assignment can change
  // what the parameter refers to. Code below that needs the former device would have to copy it
  // before this line.
  shownDevice_ = stem ? device : mdl::CTIDeviceInfo();
  const std::wstring name =
      services_.ctiDevices ? services_.ctiDevices->GetDeviceDisplayName(device.deviceId) : std::wstring();
  callControlButton_->SetToolTip(name.empty() ? Tr("Call With / Call Control") : Tr("Call Using ") + name);
  callControlButton_->Refresh();
  Layout();
}

void AudioControlPanel::OnCallControlStatusBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"CallControl Status";
  ShowCallControlMenu();
}

void AudioControlPanel::ShowCallControlMenu() {
  // Read once, so that the context, the menu's entries and the connected handler all belong to the
  // same mode even if the configuration changes meanwhile.
  const bool ctiv5 = IsCtiv5();
  if (services_.settings == nullptr || (ctiv5 && services_.ctiDevices == nullptr)) return;
  CallControlMenuContext context;
  context.settings = services_.settings;
  context.remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  context.callManager = services_.callManager;
  context.ctiDevices = services_.ctiDevices;
  // The menu tells the call control of the mode what is chosen.
  if (ctiv5) {
    context.callControl = services_.ctiCallControl;
  } else {
    context.callControl = services_.callControl;
  }
  CallControlStatusMenu menu(context);
  boost::signals2::scoped_connection chosen;
  if (ctiv5) {
    menu.UpdateMenuForDevices();
    chosen = menu.ConnectOnCTIv5CallControlStatusSelected(
        [this](CallControlStatusMenu::Status status, const mdl::CTIDeviceInfo& device) {
          OnCTIv5CallControlStatusSelected(status, device);
        });
  } else {
    menu.UpdateMenu();
    chosen = menu.ConnectOnCallControlStatusSelected(
        [this](CallControlStatusMenu::Status status) { OnCallControlStatusSelected(status); });
  }
  // The chosen entry's handler runs before PopupMenu returns.
  PopupMenu(&menu, callControlButton_->GetPosition().x,
            callControlButton_->GetPosition().y + callControlButton_->GetSize().GetHeight());
  chosen.disconnect();
  callControlButton_->Refresh();
}

void AudioControlPanel::OnCTIv5CallControlStatusSelected(int status, const mdl::CTIDeviceInfo& device) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle OnCTIv5CallControlStatusSelected ";
  // Compared by device, not by status, because two devices of the same kind share a status and
  // switching between them is a real change.
  if (device.deviceId == shownDevice_.deviceId) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Updating call control selected device : " << device.deviceId;
  if (services_.ctiCallControl != nullptr) {
    services_.ctiCallControl->SetSelectedDevice(CallControlStatus::ToCTIv5Text(
        static_cast<CallControlStatus::CallControlStatusID>(status)));
  }
  status_ = status;
  UpdateCallControlButtonState(status, device);
  callWithChanged_();
}

void AudioControlPanel::OnMainMuteBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"Toggle MicMute";
  if (services_.sound == nullptr) {
    return;
  }
  try {
    // Asks for the present state instead of using shownMute_, so the toggle is right even if the
    // button is behind. The new look arrives through OnMicMuteStateChanged.
    services_.sound->SetMicMute(!services_.sound->GetMicMute());
  } catch (const MixerException&) {
    // The button keeps its look: it changes only with the reported state.
  }
}

void AudioControlPanel::OnMicMuteStateChanged(bool muted) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Mic Mute State Changed";
  wxWindowUpdateLocker freeze(this);
  UpdateMicMuteButton(muted);
}

// The button offers the opposite of the state it shows.
void AudioControlPanel::UpdateMicMuteButton(bool muted) {
  if (muted == shownMute_) {
    return;
  }
  Apply(*muteButton_, muted ? unmuteImages_ : muteImages_);
  muteButton_->SetToolTip(muted ? Tr("Unmute Microphone") : Tr("Mute Microphone"));
  shownMute_ = muted;
}

void AudioControlPanel::OnScrollThumbTrack(wxScrollEvent&) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle ScrollThumbTrack";
  // Set before the volume is written, so that a report raised during the write already finds the
  // drag in progress and leaves the thumb alone.
  dragging_ = true;
  PushVolume();
}

void AudioControlPanel::OnScrollThumbRelease(wxScrollEvent&) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle ScrollThumbRelease";
  dragging_ = false;
}

void AudioControlPanel::OnScroll(wxScrollEvent&) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Scroll";
  PushVolume();
}

void AudioControlPanel::PushVolume() {
  if (services_.sound == nullptr) {
    return;
  }
  try {
    // Writes only a real difference, so scroll events that end on the same position cause no
    // further change to the sound settings.
    if (services_.sound->GetSpeakerVolume() != slider_->GetValue()) {
      services_.sound->SetSpeakerVolume(slider_->GetValue());
    }
  } catch (const MixerException&) {
    // The slider stays where the user put it.
  }
}

void AudioControlPanel::OnSpeakerVolumeChanged() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Speaker Volume Changed";
  // The thumb under the user's pointer does not follow the volume's echo.
  if (!dragging_ && services_.sound != nullptr) {
    try {
      slider_->ChangeValue(services_.sound->GetSpeakerVolume());
    } catch (const MixerException&) {
    }
  }
  // Runs during a drag as well: the level is taken from the slider, so the picture follows the
  // thumb even though the reported volume does not move it.
  UpdateSpeakerButton();
}

void AudioControlPanel::RefreshAudioState() {
  if (services_.sound != nullptr) {
    try {
      // If the mute state cannot be read, the volume is skipped too. The speaker button is still
      // redrawn below, from the slider's last position.
      UpdateMicMuteButton(services_.sound->GetMicMute());
      slider_->ChangeValue(services_.sound->GetSpeakerVolume());
    } catch (const MixerException&) {
    }
  }
  UpdateSpeakerButton();
}

int AudioControlPanel::SpeakerLevel(int value, int max) {
  // The step is one less than a quarter of the scale, so the top level begins before the maximum.
  // With a max of 100 it is 24: 1 to 47 give level 1, 48 to 71 give 2, and 72 upwards gives 3.
  const double step = static_cast<double>(max) / kLevels - 1.0;
  // A max of 4 or less leaves no positive step; the top level is then taken without dividing,
  // whatever the value.
  int level = step > 0 ? static_cast<int>(value / step) : kLevels - 1;
  // The shortened step can overshoot: 100 / 24 is cut to 4, one past the last picture, and becomes
  // 3.
  if (level > kLevels - 1) {
    level = kLevels - 1;
  }
  // Keeps a quiet volume apart from silence: 10 / 24 is cut to 0 and raised to 1.
  if (level == 0 && value != 0) {
    level = 1;
  }
  return level;
}

void AudioControlPanel::UpdateSpeakerButton() {
  shownLevel_ = SpeakerLevel(slider_->GetValue(), VolumeSlider::kMax);
  shownHeadset_ = services_.sound != nullptr && services_.sound->IsHeadsetProfile();
  const auto& levels = shownHeadset_ ? headsetLevels_ : speakerLevels_;
  // The tooltip names what a click will do, while the pictures show the profile in force.
  speakerButton_->SetToolTip(shownHeadset_ ? Tr("Activate Speaker Mode") : Tr("Activate Headset Mode"));
  Apply(*speakerButton_, levels[static_cast<std::size_t>(shownLevel_)]);
}

void AudioControlPanel::OnMainAudioSpeakerBtn(wxCommandEvent&) {
  if (services_.settings == nullptr) {
    return;
  }
  const std::wstring current = services_.settings->GetString(kProfileKey, kSpeakerProfile);
  // Any stored text other than "Speaker" switches to "Speaker", so an unknown profile is left with
  // one click. With nothing stored the default applies and the first click gives "Headset".
  const std::wstring next = current == kSpeakerProfile ? kHeadsetProfile : kSpeakerProfile;
  BLOG_DEBUG(brisol::log_channel::userinteraction)
      << L"Clicked on Button " << L"Toggle Speaker from " << current << L" to " << next;
  {
    // The inner block ends the batch before RefreshAudioState asks for the profile again.
    mdl::SettingsBatch batch(*services_.settings, true);
    batch.SetString(kProfileKey, next);
  }
  RefreshAudioState();
  Update();
}

void AudioControlPanel::OnNetworkManagerStateChange(const mdl::UserAccountEventPtr& event) {
  // A null event, or one of any other kind, counts as signed out.
  signedIn_ = event && event->kind == mdl::UserAccountEvent::SignedIn;
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle NetworkManager State Changed: signed In: " << (signedIn_ ? L"true" : L"false");
}

}  // namespace gui
