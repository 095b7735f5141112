/*
 * Keeps a table from peer key to chat window and conversation, and changes it as signals arrive. A
 * request to open a chat brings the peer's existing window forward or asks the engine for a
 * channel; the announcement of that channel then builds the window and files it. An entry leaves
 * when its channel reports its destruction, so a window told to go can stay listed for a while.
 */
#include "messaging/chat_window/im_frame_manager.h"

#include <wx/toplevel.h>

#include "brisolutils/log.h"
#include "engine/contact/contact.h"
#include "engine/im/iim_channel.h"
#include "engine/im/iim_manager.h"
#include "engine/im/im_manager.h"
#include "engine/settings/isettings_manager.h"
#include "messaging/chat_window/im_frame.h"
#include "ui/base/window_geometry.h"

namespace gui {

ImFrameManager::ImFrameManager(mdl::IImManager* imManager, ChatServices services)
    : imManager_(imManager), services_(std::move(services)) {
  if (imManager_) {
    newChannel_ = imManager_->ConnectOnNewChannel(
        [this](mdl::IImChannel* channel, bool minimized) { OnNewChannel(channel, minimized); });
  }
  if (services_.settings) {
    addressChanged_ = services_.settings->ConnectOnChanged(L"/server/address", [this] { OnServerSettingChanged(); });
    userNameChanged_ =
        services_.settings->ConnectOnChanged(L"/server/user-name", [this] { OnServerSettingChanged(); });
  }
}

// The per-channel connections go first because their slots capture this: a window closing later
// would otherwise call OnChannelDestroyed on a manager that no longer exists.
ImFrameManager::~ImFrameManager() {
  // The windows stay: each keeps its conversation until it closes.
  for (auto& [key, entry] : frames_) entry.destroyed.reset();
  activationList_.clear();
  frames_.clear();
  userNameChanged_.reset();
  addressChanged_.reset();
  newChannel_.reset();
}

// An address without a host gives an empty key, which OpenImFrame takes as a peer that cannot be
// chatted with.
std::wstring ImFrameManager::PeerKeyOf(const mdl::Contact& contact) {
  const resip::Uri uri = contact.GetRemoteId().GetNameAddr().uri();
  if (uri.host().empty()) return std::wstring();
  return mdl::ImManager::PeerKey(uri);
}

ImFrame* ImFrameManager::FindImFrame(const std::wstring& peerKey) const {
  const auto found = frames_.find(peerKey);
  return found == frames_.end() ? nullptr : found->second.frame;
}

void ImFrameManager::OpenImFrame(mdl::Contact& contact) {
  const std::wstring key = PeerKeyOf(contact);
  if (key.empty()) {
    BLOG_INFO(brisol::log_channel::gui) << L"No chat with " << contact.GetDisplayName() << L": no SIP address";
    return;
  }
  if (ImFrame* frame = FindImFrame(key)) {
    BLOG_TRACE(brisol::log_channel::gui) << L"Chat window of " << key << L" brought forward";
    // Raising a window does not undo minimizing, so it is restored first.
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Show();
    frame->Raise();
    return;
  }
  if (!imManager_) return;
  // The conversation's window opens through the new-channel announcement,
  // before this returns.
  imManager_->CreateChannel(contact.GetRemoteId().GetNameAddr(), contact, false);
}

void ImFrameManager::ActivateImFrames() {
  for (wxWindow* window : activationList_) {
    if (window == nullptr) continue;
    // Queued, not processed here, so the handlers run later from the event loop and cannot change
    // the list during this walk. wxQueueEvent takes ownership of the event.
    auto* event = new wxActivateEvent(wxEVT_ACTIVATE, true, window->GetId(), wxActivateEvent::Reason_Unknown);
    event->SetEventObject(window);
    wxQueueEvent(window, event);
  }
}

void ImFrameManager::CloseAllImFrames() {
  BLOG_INFO(brisol::log_channel::gui) << L"Closing all chat windows (" << frames_.size() << L")";
  // Each window deletes its conversation as it goes, which takes its entry
  // out of the table.
  const auto frames = frames_;
  for (const auto& [key, entry] : frames) {
    // Destroy usually defers the deletion of a top-level window, so its entry may still be listed
    // on a second call. If the address and then the user name change, the second pass skips the
    // windows already going.
    if (!entry.frame->IsBeingDeleted()) entry.frame->Destroy();
  }
}

// The channel needs a contact: its name becomes the title and its address the key. The window
// takes the channel over; the entry's pointer serves for comparison in OnChannelDestroyed.
void ImFrameManager::OnNewChannel(mdl::IImChannel* channel, bool minimized) {
  FrameEntry entry;
  entry.channel = channel;
  entry.destroyed = channel->ConnectOnDestroyed([this](mdl::IImChannel* gone) { OnChannelDestroyed(gone); });
  wxWindow* reference = services_.referenceWindow ? services_.referenceWindow() : nullptr;
  entry.frame = new ImFrame(channel, services_, reference, wxID_ANY, channel->GetContact()->GetDisplayName(),
                            wxDefaultPosition, wxSize(500, 600), wxDEFAULT_FRAME_STYLE, "frame");
  const std::wstring key = PeerKeyOf(*channel->GetContact());
  BLOG_INFO(brisol::log_channel::gui) << L"Chat window for " << key << (minimized ? L" (minimized)" : L"");
  frames_[key] = entry;
  // Size and minimized state are set before Show, so the window does not first appear in another
  // form.
  if (services_.settings) settings::RestoreWindowSize(*services_.settings, L"imframe", entry.frame);
  if (minimized) entry.frame->Iconize(true);
  entry.frame->Show();
}

void ImFrameManager::OnChannelDestroyed(mdl::IImChannel* channel) {
  // By the conversation, not by its key: a window whose entry another one
  // took over must not take that one's entry with it.
  for (auto it = frames_.begin(); it != frames_.end(); ++it) {
    if (it->second.channel == channel) {
      // The list is cleaned first, since the frame pointer is read from the entry that the next
      // line erases.
      std::erase(activationList_, it->second.frame);
      frames_.erase(it);
      return;
    }
  }
}

void ImFrameManager::OnServerSettingChanged() { CloseAllImFrames(); }

}  // namespace gui
