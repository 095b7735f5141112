#pragma once

#include <memory>
#include <string>

#include "engine/call/ilocal_call_channel.h"
#include "ui/live_aid/ilive_aid_item_member.h"

namespace mdl {
class ILiveAidManager;
class ILocalCallManager;
class ISoundSettings;
class LiveAidItem;
}  // namespace mdl

namespace gui {

// Keeps three notices in step with the sound devices: the microphone muted
// during a call, the speakers muted, no sound device at all. The two mute
// warnings offer a link that unmutes. The main view owns it. GUI thread.
class LiveAidSoundHandler {
 public:
  explicit LiveAidSoundHandler(std::weak_ptr<mdl::ILiveAidManager> manager);
  ~LiveAidSoundHandler();

  // Connects to the sources and shows the current warnings; again:
  // reconnects. Either may be null (nothing of it is watched).
  void Init(mdl::ISoundSettings* sound, mdl::ILocalCallManager* calls);

  const mdl::LiveAidItem* GetMicrophoneNotice() const { return micItem_.get(); }
  const mdl::LiveAidItem* GetSpeakerNotice() const { return speakerItem_.get(); }
  const mdl::LiveAidItem* GetDeviceNotice() const { return deviceItem_.get(); }

 private:
  void CheckMicMuteState();
  void CheckSpeakerMuteState();
  void OnSoundCardExistsChanged(bool exists);
  void OnCallTerminated(const mdl::ILocalCallChannel::Ptr& channel);
  void OnUnmuteMicClick();
  void OnUnmuteSpeakersClick();
  void ShowStateNotice(std::unique_ptr<mdl::LiveAidItem>& notice, const std::wstring& text);
  std::unique_ptr<mdl::LiveAidItem> MakeMuteWarning(const std::wstring& text, const std::wstring& link,
                                                    const std::wstring& tip,
                                                    mdl::ILiveAidItemMember::ClickedSignal::Connection& connection,
                                                    void (LiveAidSoundHandler::*action)());

  std::weak_ptr<mdl::ILiveAidManager> manager_;
  mdl::ISoundSettings* sound_ = nullptr;
  mdl::ILocalCallManager* calls_ = nullptr;
  mdl::ILiveAidItemMember::ClickedSignal::Connection micLink_;
  mdl::ILiveAidItemMember::ClickedSignal::Connection speakerLink_;
  std::unique_ptr<mdl::LiveAidItem> micItem_;
  std::unique_ptr<mdl::LiveAidItem> speakerItem_;
  std::unique_ptr<mdl::LiveAidItem> deviceItem_;
  Signal<void(bool)>::Connection micState_;
  Signal<void(bool)>::Connection speakerState_;
  Signal<void(bool)>::Connection deviceState_;
  Signal<void(mdl::ILocalCallChannel::Ptr)>::Connection callCreated_;
  Signal<void(mdl::ILocalCallChannel::Ptr)>::Connection callTerminated_;
};

}  // namespace gui
