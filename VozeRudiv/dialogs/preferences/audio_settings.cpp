/*
 * Builds the audio preferences page: a tab of device choices for each of two profiles, and a row
 * for choosing and trying the ring tone. Devices are kept by name in lists that run parallel to
 * the visible entries, and GetSettings reads the names back by the selected index. A sound file
 * the user picks is first tried with a player, then copied into the ringtones folder, and the page
 * remembers the copies it made. CommitRingtoneFiles has to be called once the choice is accepted;
 * otherwise the destructor deletes those copies. One player at most is held, and the play button's
 * picture and isPlaying_ follow it.
 */
#include "dialogs/preferences/audio_settings.h"

#include <boost/filesystem/operations.hpp>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "dialogs/preferences/page_look.h"
#include "engine/settings/isettings_manager.h"
#include "platform/mixer_exception.h"
#include "platform/wave_player.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/shortening_choice.h"

namespace fs = boost::filesystem;

namespace gui {

namespace {

constexpr int kRingtoneChoiceId = 7100;
constexpr int kPlayButtonId = 7101;
// The names are part of the setting paths, so they must not be translated or changed. Their order
// matches devices_, which holds three entries for the first profile and then three for the second.
const wchar_t* const kProfiles[] = {L"Speaker", L"Headset"};

wxColour AudioTextColour() {
  return ControlLook().GetStyleColour(L"preference-dialog-audio-static-text", *wxBLACK);
}


// A missing function and a MixerException both give an empty list, so the page still opens and
// offers the default device. Other exceptions pass through.
wave::DeviceList ListDevices(const std::function<wave::DeviceList()>& list) {
  if (!list) return {};
  try {
    return list();
  } catch (const MixerException& e) {
    BLOG_MESSAGE(brisol::log_channel::unknown)
        << L"AudioSettings::AudioSettings: Can't get audio devices: " << e.what();
    return {};
  }
}

// A file name for the copy that no other copy has: the chosen name, or the
// name with " (2)", " (3)", ... before its extension. A new choice never
// overwrites the copy the stored ring tone may still be using.
std::wstring UniqueCopyName(const fs::path& folder, const fs::path& chosen) {
  // The name is tested before the next one is made. With "bell.wav" and "bell (2).wav" in the
  // folder, a chosen "bell.wav" is tried as is, then with 2, and comes out as "bell (3).wav".
  const std::wstring stem = chosen.stem().wstring();
  const std::wstring extension = chosen.extension().wstring();
  std::wstring name = chosen.filename().wstring();
  for (int n = 2; fs::exists(folder / name); ++n) name = stem + L" (" + std::to_wstring(n) + L")" + extension;
  return name;
}

// The error_code form of remove does not throw, which matters because the destructor calls this. A
// file that is already gone is no error.
void RemoveQuietly(const std::wstring& path) {
  boost::system::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

AudioSettings::AudioSettings(wxWindow* parent, const PreferenceServices& services, wxWindowID id,
                             const wxPoint& pos, const wxSize& size)
    : wxOutbarPanel(parent, id, pos, size), services_(services) {
  const mdl::ISettingsManager& settings = *services_.settings;
  notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  auto* main = new wxBoxSizer(wxVERTICAL);

  // Each list is fetched once and serves both tabs. The output list also fills the ringer choices.
  const wave::DeviceList inputs = ListDevices(services_.inputDevices);
  const wave::DeviceList outputs = ListDevices(services_.outputDevices);
  // The pointer leads to the first of three neighbouring entries: input, output, ringer.
  // BuildProfileTab and GetSettings both rely on that order.
  wxWindow* speaker = BuildProfileTab(kProfiles[0], inputs, outputs, &devices_[kSpeakerInput]);
  wxWindow* headset = BuildProfileTab(kProfiles[1], inputs, outputs, &devices_[kHeadsetInput]);
  // Any stored profile other than "Speaker" opens the Headset tab.
  const bool speakerProfile = settings.GetString(L"/Audio/Profile", L"Speaker") == L"Speaker";
  notebook_->AddPage(speaker, _("Speaker"), speakerProfile);
  notebook_->AddPage(headset, _("Headset"), !speakerProfile);

  // The ring tone.
  lastFile_ = settings.GetString(L"/Audio/Ringer/LastFile", L"");
  // Kept apart from lastFile_, which changes with each new choice, so that the cleanup still knows
  // which file the stored settings name.
  storedLastFile_ = lastFile_;
  soundFile_ = settings.GetString(L"/Audio/Ringer/Sound", GetDefaultRingtonePath());
  // Only the exact text "false" turns the standard tone off.
  useStandard_ = settings.GetString(L"/Audio/Ringer/UseStandard", L"true") != L"false";

  auto* ringPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                                "panel");
  auto* ringRow = new wxBoxSizer(wxHORIZONTAL);
  ringRow->Add(MakePageText(ringPanel, _("Ringtone"), AudioTextColour()), 0, wxLEFT | wxRIGHT | wxALIGN_CENTER, 20);
  ringtoneChoice_ = new wxChoice(ringPanel, kRingtoneChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                 wxDefaultValidator, "choice");
  ringtoneChoice_->Append(_("Default"));
  // The list has two entries, or three with a last file, which then sits at index 1. "Choose" is
  // the last entry in both cases. OnRingtoneChoice and ChooseFile find the entries by these
  // positions.
  if (!lastFile_.empty()) ringtoneChoice_->Append(lastFile_);
  ringtoneChoice_->Append(_("Choose"));
  // If the standard tone is off and no last file is stored, nothing is selected and the remembered
  // selection is -1. soundFile_ then keeps the stored path, and GetSettings returns it unchanged.
  if (useStandard_) {
    ringtoneChoice_->SetSelection(0);
  } else if (!lastFile_.empty()) {
    ringtoneChoice_->SetSelection(1);
  }
  previousRingtoneSelection_ = ringtoneChoice_->GetSelection();
  ringtoneChoice_->Bind(wxEVT_CHOICE, &AudioSettings::OnRingtoneChoice, this);
  SetAccessibleName(*ringtoneChoice_, _("Ringtone"));
  ringRow->Add(ringtoneChoice_, 1, wxEXPAND | wxALL, 5);

  // If the picture can't be loaded the button is made with an empty bitmap, and the page opens all
  // the same.
  wxBitmap firstPicture;
  try {
    firstPicture = ControlLook().GetBitmap(L"play_ring_n.png");
  } catch (const std::invalid_argument& e) {
    BLOG_WARNING(brisol::log_channel::unknown) << L"AudioSettings: " << e.what();
  }
  playButton_ = new wxBitmapButtonEx(ringPanel, kPlayButtonId, firstPicture, wxDefaultPosition, wxDefaultSize,
                                     wxBORDER_NONE, wxDefaultValidator, "button");
  playButton_->Bind(wxEVT_BUTTON, &AudioSettings::OnPlayBtn, this);
  ShowPlayButton();
  ringRow->Add(playButton_, 0, wxALL, 7);
  ringPanel->SetSizer(ringRow);

  main->Add(notebook_, 1, wxEXPAND | wxLEFT, 10);
  main->Add(ringPanel, 0, wxEXPAND | wxLEFT, 10);
  SetSizer(main);
  main->Layout();
  main->Fit(this);
}

AudioSettings::~AudioSettings() {
  // The player is released before any file is removed, as it may be playing one of the copies.
  player_.reset();
  // Without OK the stored ring tone stays the one in use when the page
  // opened: the copies made since serve nothing.
  if (!committed_)
    for (const auto& copy : copiesMade_)
      if (copy != storedLastFile_) RemoveQuietly(GetRingtonePath(copy));
}

// Fills the three entries starting at first, which must be the speaker's or the headset's input
// entry. Its address also tells which slot of grids_ belongs to the tab, and OnDeviceChoice later
// uses that slot to lay the tab out again.
wxWindow* AudioSettings::BuildProfileTab(const std::wstring& profile, const wave::DeviceList& inputs,
                                         const wave::DeviceList& outputs, DeviceChoice* first) {
  auto* tab = new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                          "panel");
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grids_[first == &devices_[kSpeakerInput] ? 0 : 1] = grid;
  const std::wstring prefix = L"/Audio/" + profile + L"/";
  const mdl::ISettingsManager& settings = *services_.settings;
  DeviceChoice& input = first[0];
  DeviceChoice& output = first[1];
  DeviceChoice& ringer = first[2];
  FillDeviceChoice(tab, input, inputs, settings.GetString(prefix + L"InputDevice", L""));
  FillDeviceChoice(tab, output, outputs, settings.GetString(prefix + L"OutputDevice", L""));
  FillDeviceChoice(tab, ringer, outputs, settings.GetString(prefix + L"RingerDevice", L""));
  // Only input and output devices carry the call control note; the ringer choice has none and no
  // handler. The two texts must exist before UpdateCallControlNote, which uses them at once.
  for (DeviceChoice* device : {&input, &output}) {
    device->spacer = MakePageText(tab, wxString(), AudioTextColour());
    device->note = MakePageText(tab, wxString(), AudioTextColour());
    device->choice->Bind(wxEVT_CHOICE, &AudioSettings::OnDeviceChoice, this);
    UpdateCallControlNote(*device);
  }
  grid->Add(MakePageText(tab, _("Input Device"), AudioTextColour()), 0, wxALL, 5);
  grid->Add(input.choice, 0, wxALL, 5);
  // The empty spacer takes the left cell of the row, so that the note lands in the right column,
  // under the choice it belongs to.
  grid->Add(input.spacer, 0, wxBOTTOM, 5);
  grid->Add(input.note, 0, wxLEFT, 14);
  grid->Add(MakePageText(tab, _("Output Device"), AudioTextColour()), 0, wxALL, 5);
  grid->Add(output.choice, 0, wxALL, 5);
  grid->Add(output.spacer, 0, wxBOTTOM, 5);
  grid->Add(output.note, 0, wxLEFT, 14);
  grid->Add(MakePageText(tab, _("Ringer Device"), AudioTextColour()), 0, wxALL, 5);
  grid->Add(ringer.choice, 0, wxALL, 5);
  // Heard by the label beside them, not by the device each shows (three
  // were all "System default device").
  SetAccessibleName(*input.choice, _("Input Device"));
  SetAccessibleName(*output.choice, _("Output Device"));
  SetAccessibleName(*ringer.choice, _("Ringer Device"));
  tab->SetSizer(grid);
  grid->Layout();
  return tab;
}

// Keeps device.values in step with the visible entries: the value at an index is what gets stored
// for that entry. With devices A and B and "B" stored, the values are default, A, B and the
// selection is 2. If two devices share a name, the later one is selected.
void AudioSettings::FillDeviceChoice(wxWindow* tab, DeviceChoice& device, const wave::DeviceList& list,
                                     const std::wstring& stored) {
  device.choice = new wxChoice(tab, wxID_ANY, wxDefaultPosition, wxSize(300, -1), 0, nullptr, 0,
                               wxDefaultValidator, "choice");
  device.choice->Append(_("System default device"));
  device.values.push_back(kDefaultDevice);
  int selection = 0;
  for (const auto& [id, name] : list) {
    device.choice->Append(name);
    device.values.push_back(name);
    if (name == stored) selection = static_cast<int>(device.values.size()) - 1;
  }
  // A device chosen once and not plugged in now stays chosen: OK must not
  // put the default in place of the user's headset because it was away.
  if (selection == 0 && !stored.empty() && stored != kDefaultDevice &&
      stored != _("System default device").ToStdWstring()) {
    // Only the visible text gets the addition. The value stays the bare name, so GetSettings
    // returns exactly what was stored.
    device.choice->Append(wxString::Format(_("%s (not connected)"), wxString(stored)));
    device.values.push_back(stored);
    selection = static_cast<int>(device.values.size()) - 1;
  }
  device.choice->SetSelection(selection);
  WidenChoiceToItsEntries(*device.choice);
}

// Index 0 is the default entry and never gets a note, and hasCallControl is asked only for a named
// device. Spacer and note fill one grid row, so they are shown and hidden together; with both
// hidden the row takes up no height.
void AudioSettings::UpdateCallControlNote(DeviceChoice& device) {
  const int selection = device.choice->GetSelection();
  const std::wstring name = selection >= 0 ? device.values[selection] : std::wstring();
  const bool control = selection > 0 && services_.hasCallControl && services_.hasCallControl(name);
  device.spacer->Show(control);
  device.note->Show(control);
  device.note->SetLabel(control ? _("Provides call control capabilities e.g. Answer and hangup.") : wxString());
}

void AudioSettings::OnDeviceChoice(wxCommandEvent& event) {
  // Both tabs share this handler, so the sender is looked up among the four choices bound to it.
  // The grid is laid out again because the note's row may have appeared or gone.
  for (int i : {kSpeakerInput, kSpeakerOutput, kHeadsetInput, kHeadsetOutput}) {
    if (event.GetEventObject() != devices_[i].choice) continue;
    UpdateCallControlNote(devices_[i]);
    grids_[i < kHeadsetInput ? 0 : 1]->Layout();
    return;
  }
}

std::wstring AudioSettings::GetDefaultRingtonePath() const {
  return (fs::path(services_.soundsFolder) / "ring.wav").wstring();
}

std::wstring AudioSettings::GetRingtonesFolder() const {
  return (fs::path(services_.configFolder) / "ringtones").wstring();
}

std::wstring AudioSettings::GetRingtonePath(const std::wstring& fileName) const {
  return GetRingtonesFolder() + L"/" + fileName;
}

// Without a service for it, -1 is handed to the player as the device.
int AudioSettings::RingerDevice() const { return services_.ringerDevice ? services_.ringerDevice() : -1; }

// Entries are told apart by position, and "Choose" is tested first as the last one. Picking the
// default leaves lastFile_ alone, so the user's own file stays in the list and can be picked
// again.
void AudioSettings::OnRingtoneChoice(wxCommandEvent&) {
  const int count = static_cast<int>(ringtoneChoice_->GetCount());
  const int selection = ringtoneChoice_->GetSelection();
  if (selection < 0) return;
  if (selection == count - 1) {
    ChooseFile();
  } else if (selection == 0) {
    soundFile_ = GetDefaultRingtonePath();
    useStandard_ = true;
  } else {
    soundFile_ = GetRingtonePath(lastFile_);
    useStandard_ = false;
  }
  // Read afresh instead of using the earlier value, because ChooseFile moves the selection: to 1
  // after a successful copy, or back to the former entry. "Choose" itself is therefore never
  // remembered.
  previousRingtoneSelection_ = ringtoneChoice_->GetSelection();
}

// Every early return puts the former selection back and leaves lastFile_, soundFile_ and
// useStandard_ untouched, so a cancelled or failed choice changes nothing that GetSettings
// returns.
void AudioSettings::ChooseFile() {
  const std::wstring chosen = services_.chooseSoundFile ? services_.chooseSoundFile(this) : std::wstring();
  if (chosen.empty()) {
    ringtoneChoice_->SetSelection(previousRingtoneSelection_);
    return;
  }
  if (!IsPlayableSound(chosen)) {
    auto* box = new MessageDialog(this, _("Unsupported sound format"),
                                  _("This sound format is not supported. Try using PCM wav files."), wxOK,
                                  "wxART_WARNING");
    box->Show();
    ringtoneChoice_->SetSelection(previousRingtoneSelection_);
    return;
  }
  const fs::path folder(GetRingtonesFolder());
  boost::system::error_code error;
  // The result is not looked at here: if the folder can't be made, the copy below fails and
  // reports it through the same error variable.
  fs::create_directories(folder, error);
  const std::wstring name = UniqueCopyName(folder, fs::path(chosen));
  fs::copy_file(chosen, folder / name, fs::copy_options::overwrite_existing, error);
  if (error) {
    BLOG_WARNING(brisol::log_channel::unknown)
        << L"AudioSettings: can't copy the ring tone: " << brisol::Utf8ToWide(error.message());
    ringtoneChoice_->SetSelection(previousRingtoneSelection_);
    return;
  }
  // From here on the copy is on the disk and this list is what gets it cleaned up, by the
  // destructor or by CommitRingtoneFiles.
  copiesMade_.push_back(name);
  // Three entries mean that an earlier file is at index 1. It is taken out before the new one goes
  // in, so the list never grows beyond three and "Choose" stays last. The earlier copy itself
  // remains on the disk for now.
  if (ringtoneChoice_->GetCount() == 3) ringtoneChoice_->Delete(1);
  lastFile_ = name;
  ringtoneChoice_->Insert(lastFile_, 1);
  ringtoneChoice_->SetSelection(1);
  useStandard_ = false;
  soundFile_ = GetRingtonePath(lastFile_);
}

// Keeps the file named by lastFile_ and removes the others this page knows of. With "a.wav" stored
// and "b.wav" and then "c.wav" chosen, a and b are deleted and c stays, even if the default tone
// is the one selected.
void AudioSettings::CommitRingtoneFiles() {
  committed_ = true;
  std::vector<std::wstring> unused = copiesMade_;
  unused.push_back(storedLastFile_);
  for (const auto& copy : unused)
    if (!copy.empty() && copy != lastFile_) RemoveQuietly(GetRingtonePath(copy));
  storedLastFile_ = lastFile_;
  copiesMade_.clear();
}

// Tries the file by making a player for it, which is destroyed on return. Only a WaveException
// counts as unplayable, and without a player factory no file passes.
bool AudioSettings::IsPlayableSound(const std::wstring& file) {
  if (!services_.createPlayer) return false;
  try {
    auto test = services_.createPlayer(file, RingerDevice(), true);
    // A tone still playing is stopped once the new file has proved playable; a rejected file
    // leaves it running. The button has to change with it, since isPlaying_ is set there.
    if (player_) {
      player_.reset();
      ShowPlayButton();
    }
    return true;
  } catch (const wave::WaveException&) {
    return false;
  }
}

void AudioSettings::OnPlayBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Play";
  // The same button starts and stops: while isPlaying_ is set, a click only releases the player.
  if (isPlaying_) {
    player_.reset();
    ShowPlayButton();
    return;
  }
  if (!services_.createPlayer) return;
  try {
    player_ = services_.createPlayer(soundFile_, RingerDevice(), true);
    ShowStopButton();
  } catch (const wave::WaveException& e) {
    // A failed start ends in the same state as a stop, so the next click tries again.
    player_.reset();
    ShowPlayButton();
    BLOG_MESSAGE(brisol::log_channel::unknown) << L"AudioSettings::OnPlayBtn, " << e.what();
  }
}

void AudioSettings::ShowPlayButton() { ShowButton(false); }

void AudioSettings::ShowStopButton() { ShowButton(true); }

// The only place that sets isPlaying_, so picture, tooltip and state change together. A missing
// picture is logged and costs nothing else: the tooltip and the state are still updated.
void AudioSettings::ShowButton(bool playing) {
  try {
    playButton_->SetBitmapName(playing ? L"stop_ring" : L"play_ring");
  } catch (const std::invalid_argument& e) {
    BLOG_WARNING(brisol::log_channel::unknown) << L"AudioSettings: " << e.what();
  }
  playButton_->SetToolTip(playing ? _("Stop playing ringtone") : _("Play ringtone"));
  isPlaying_ = playing;
}

// Which tab is in front is not part of the list. The last file is returned even while the standard
// tone is used, so that it is offered again next time.
SettingsList AudioSettings::GetSettings() const {
  SettingsList list;
  for (int profile = 0; profile < 2; ++profile) {
    const std::wstring prefix = std::wstring(L"/Audio/") + kProfiles[profile] + L"/";
    const wchar_t* names[] = {L"InputDevice", L"OutputDevice", L"RingerDevice"};
    for (int i = 0; i < 3; ++i) {
      // Profile 1 with i = 2 gives devices_[5], stored under "/Audio/Headset/RingerDevice". A
      // choice without a selection yields an empty text.
      const DeviceChoice& device = devices_[profile * 3 + i];
      const int selection = device.choice->GetSelection();
      list.emplace_back(prefix + names[i], selection >= 0 ? device.values[selection] : std::wstring());
    }
  }
  list.emplace_back(L"/Audio/Ringer/Sound", soundFile_);
  list.emplace_back(L"/Audio/Ringer/LastFile", lastFile_);
  list.emplace_back(L"/Audio/Ringer/UseStandard", useStandard_ ? L"true" : L"false");
  return list;
}

}  // namespace gui
