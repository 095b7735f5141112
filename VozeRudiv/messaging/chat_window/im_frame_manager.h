#pragma once

#include <map>
#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "messaging/chat_window/chat_services.h"
#include "messaging/chat_window/iim_frame_manager.h"

class wxWindow;

namespace mdl {
class Contact;
class IImChannel;
class IImManager;
}  // namespace mdl

namespace gui {

class ImFrame;

// The only place chat windows are made: one per peer (the address of record
// of the peer's address), opened whenever the account's instant-message
// service announces a conversation, the user's own in front, the peer's
// minimized. All of them close when the user's server address or user name
// changes (another account) and at the program's end. GUI thread.
class ImFrameManager : public IImFrameManager {
 public:
  ImFrameManager(mdl::IImManager* imManager, ChatServices services);
  ~ImFrameManager() override;

  void OpenImFrame(mdl::Contact& contact) override;
  void ActivateImFrames() override;

  // Destroys every chat window without asking them to close (they save
  // nothing and tell the peer nothing).
  void CloseAllImFrames();

  // The window of the peer's key, or null.
  ImFrame* FindImFrame(const std::wstring& peerKey) const;
  std::size_t GetFrameCount() const { return frames_.size(); }
  // The key of a contact: the address of record of its SIP address.
  static std::wstring PeerKeyOf(const mdl::Contact& contact);

 private:
  struct FrameEntry {
    ImFrame* frame = nullptr;  // a top-level window: it destroys itself
    mdl::IImChannel* channel = nullptr;
    Signal<void(mdl::IImChannel*)>::Connection destroyed;
  };

  void OnNewChannel(mdl::IImChannel* channel, bool minimized);
  void OnChannelDestroyed(mdl::IImChannel* channel);
  void OnServerSettingChanged();

  mdl::IImManager* imManager_;
  ChatServices services_;
  Signal<void(mdl::IImChannel*, bool)>::Connection newChannel_;
  Signal<void()>::Connection addressChanged_;
  Signal<void()>::Connection userNameChanged_;
  std::map<std::wstring, FrameEntry> frames_;
  std::vector<wxWindow*> activationList_;
};

}  // namespace gui
