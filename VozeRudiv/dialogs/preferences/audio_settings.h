#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/preferences/preference_services.h"
#include "dialogs/preferences/settings_list.h"
#include "ui/controls/outbar_panel.h"

class wxBitmapButtonEx;
class wxChoice;
class wxFlexGridSizer;
class wxNotebook;
class wxStaticText;

namespace gui {

// The audio page: for the "Speaker" and the "Headset" profile the
// microphone, the speaker and the ringer device, and the ring tone (the
// standard one or a wave file of the user's own, which can be played).
// Writes no setting itself; a chosen ring tone is copied into the
// "ringtones" folder at once, and copies that OK leaves unused are removed
// after OK (CommitRingtoneFiles) or when the page goes without OK.
class AudioSettings : public wxOutbarPanel {
 public:
  // The language-neutral text stored for "the system's default device"
  // (the audio manager reads it so); shown translated.
  static constexpr wchar_t kDefaultDevice[] = L"System default device";

  AudioSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id = wxID_ANY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~AudioSettings() override;

  SettingsList GetSettings() const;
  // After OK wrote the settings: removes the copies the stored ring tone
  // does not use any more.
  void CommitRingtoneFiles();

  // One device choice: what each entry stores.
  struct DeviceChoice {
    wxChoice* choice = nullptr;
    std::vector<std::wstring> values;
    wxStaticText* spacer = nullptr;
    wxStaticText* note = nullptr;
  };
  enum Device { kSpeakerInput, kSpeakerOutput, kSpeakerRinger, kHeadsetInput, kHeadsetOutput, kHeadsetRinger };
  const DeviceChoice& GetDeviceChoice(Device device) const { return devices_[device]; }
  wxNotebook* GetNotebook() const { return notebook_; }
  wxChoice* GetRingtoneChoice() const { return ringtoneChoice_; }
  wxBitmapButtonEx* GetPlayButton() const { return playButton_; }
  bool IsPlaying() const { return isPlaying_; }
  std::wstring GetRingtonesFolder() const;
  std::wstring GetRingtonePath(const std::wstring& fileName) const;
  std::wstring GetDefaultRingtonePath() const;

 private:
  wxWindow* BuildProfileTab(const std::wstring& profile, const wave::DeviceList& inputs,
                            const wave::DeviceList& outputs, DeviceChoice* first);
  void FillDeviceChoice(wxWindow* tab, DeviceChoice& device, const wave::DeviceList& list,
                        const std::wstring& stored);
  void UpdateCallControlNote(DeviceChoice& device);
  void OnDeviceChoice(wxCommandEvent& event);
  void OnRingtoneChoice(wxCommandEvent& event);
  void OnPlayBtn(wxCommandEvent& event);
  void ShowPlayButton();
  void ShowStopButton();
  void ShowButton(bool playing);
  bool IsPlayableSound(const std::wstring& file);
  void ChooseFile();
  int RingerDevice() const;

  PreferenceServices services_;
  std::wstring soundFile_;
  std::wstring lastFile_;
  bool useStandard_ = true;
  bool isPlaying_ = false;
  int previousRingtoneSelection_ = -1;
  // The copy in use when the page opened, and the copies made since.
  std::wstring storedLastFile_;
  std::vector<std::wstring> copiesMade_;
  bool committed_ = false;

  wxNotebook* notebook_ = nullptr;
  DeviceChoice devices_[6];
  wxFlexGridSizer* grids_[2] = {nullptr, nullptr};
  wxChoice* ringtoneChoice_ = nullptr;
  wxBitmapButtonEx* playButton_ = nullptr;
  std::unique_ptr<wave::WavePlayer> player_;
};

}  // namespace gui
