/*
 * Fills property trees with the sound devices and audio state, and turns changes of the sound
 * settings into JSON events for a notification channel. The two getters work on demand and write
 * into the caller's tree. ConnectAudioEvents subscribes Push to five signals, and Push builds,
 * serialises and delivers each event. Sound settings are fetched from the engine at each call and
 * may be absent, in which case nothing is filled or connected.
 */
#include "engine/rest/system_services.h"

#include <sstream>
#include <string>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/iengine.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/media/audio/isound_system.h"
#include "engine/rest/inotification_channel.h"

namespace sdk::rest {

namespace {

using boost::property_tree::wptree;

// Entries get empty names, which makes the list an array in JSON. put_child replaces what `key`
// held, so a tree filled before gets the new list, not a longer one.
void PutDevices(wptree& tree, const wchar_t* key, const wave::DeviceList& devices) {
  wptree list;
  for (const auto& [id, name] : devices) {
    wptree device;
    device.put(L"id", id);
    device.put(L"name", name);
    list.push_back(std::make_pair(std::wstring(), device));
  }
  tree.put_child(key, list);
}

// For the events only: there "micIsMute" is "true" or "false", while GetAudioInfo puts 1 or 0
// under the same name.
const wchar_t* TrueOrFalse(bool value) { return value ? L"true" : L"false"; }

}  // namespace

SystemServices::SystemServices(mdl::IEngine& engine, std::shared_ptr<INotificationChannel> channel,
                               std::shared_ptr<mdl::ISoundSystem> system)
    : engine_(engine), channel_(std::move(channel)), system_(system ? std::move(system) : mdl::DesktopSoundSystem()) {}

SystemServices::~SystemServices() = default;

void SystemServices::GetAudioDevices(wptree& tree) {
  // Exceptions end here as a warning; the input devices, put first, stay in the tree when reading
  // the outputs fails.
  try {
    PutDevices(tree, L"inputDevices", system_->GetInputDevices());
    PutDevices(tree, L"outputDevices", system_->GetOutputDevices());
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::engine)
        << L"SystemServices::GetAudioDevices: can't read the sound devices: " << brisol::Utf8ToWide(e.what());
  }
}

void SystemServices::GetAudioInfo(wptree& tree) {
  mdl::ISoundSettings* sound = engine_.GetSoundSettings();
  // The tree stays as it came, without any of the members.
  if (!sound) return;
  tree.put(L"speakerIsMute", sound->GetSpeakerMute() ? 1 : 0);
  tree.put(L"micIsMute", sound->GetMicMute() ? 1 : 0);
  tree.put(L"volume", sound->GetSpeakerVolume());
  tree.put(L"profile", sound->IsHeadsetProfile() ? 1 : 0);
  const mdl::SoundDeviceIds ids = sound->GetSoundDeviceIds();
  tree.put(L"inputId", ids.input);
  tree.put(L"outputId", ids.output);
  tree.put(L"ringerId", ids.ringer);
  const mdl::SoundDeviceNames names = sound->GetSoundDeviceNames();
  tree.put(L"inputName", names.input);
  tree.put(L"outputName", names.output);
  tree.put(L"ringerName", names.ringer);
}

void SystemServices::ConnectAudioEvents() {
  mdl::ISoundSettings* sound = engine_.GetSoundSettings();
  // The volume connection stands for all five: they are made together, so once it exists a further
  // call changes nothing. Without sound settings nothing is marked, and a later call can still
  // connect.
  if (!sound || volumeConnection_) return;
  volumeConnection_ = sound->ConnectOnSpeakerVolumeChanged(
      [this](int volume) { Push(L"speakerVolumeChanged", L"volume", std::to_wstring(volume)); });
  // No key: the event says only that the devices changed, not what they are now.
  devicesConnection_ = sound->ConnectOnSoundDevicesChanged([this] { Push(L"soundDevicesChanged", nullptr, {}); });
  micConnection_ =
      sound->ConnectOnMicMuteChanged([this](bool mute) { Push(L"micStateChanged", L"micIsMute", TrueOrFalse(mute)); });
  speakerConnection_ = sound->ConnectOnSpeakerMuteChanged(
      [this](bool mute) { Push(L"speakerMuteStateChanged", L"speakerIsMute", TrueOrFalse(mute)); });
  existsConnection_ = sound->ConnectOnSoundCardExistsChanged(
      [this](bool exists) { Push(L"onSoundCardExistsChanged", L"exists", TrueOrFalse(exists)); });
}

// A null `key` leaves the event with its type alone, and `value` is then unused.
void SystemServices::Push(const wchar_t* eventType, const wchar_t* key, const std::wstring& value) {
  if (!channel_) return;
  // A page that fails to take the event must not stop the change that
  // caused it.
  try {
    wptree tree;
    tree.put(L"eventType", eventType);
    if (key) tree.put(key, value);
    std::wostringstream text;
    boost::property_tree::write_json(text, tree, true);
    // The type goes out twice, as the name the channel delivers by and as "eventType" inside the
    // JSON.
    channel_->Notify(brisol::WideToUtf8(eventType), brisol::WideToUtf8(text.str()));
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::engine)
        << L"SystemServices: the event " << eventType << L" was not delivered: " << brisol::Utf8ToWide(e.what());
  }
}

}  // namespace sdk::rest
