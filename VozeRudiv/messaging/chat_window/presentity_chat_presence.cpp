/*
 * Finds the presence of a chat peer and wraps it in the interface the chat window reads. The
 * peer's own presentity wins; otherwise the listed contacts are searched for one with the same
 * address key. Each step passes null on when it finds nothing, so the caller gets either a working
 * presence or null.
 */
#include "messaging/chat_window/presentity_chat_presence.h"

#include "engine/contact/contact.h"
#include "engine/contact/list_contact.h"
#include "engine/im/im_manager.h"
#include "engine/subscription/presentity.h"

namespace gui {

namespace {

// Holds no state of its own: each query reads the presentity at that moment, and change slots
// connect directly to it. The pointer must not be null, which MakePresentityChatPresence checks
// before constructing.
class PresentityChatPresence final : public IChatPresence {
 public:
  explicit PresentityChatPresence(boost::shared_ptr<mdl::Presentity> presentity)
      : presentity_(std::move(presentity)) {}

  bool IsOpen() const override { return presentity_->IsOpen(); }
  bool IsIdle() const override { return presentity_->IsIdle(); }
  bool SupportsCollaboration() const override { return presentity_->HasCollaborationCapability(); }
  boost::shared_ptr<mdl::Presentity> GetPresentity() const override { return presentity_; }
  ChangedSignal::Connection ConnectOnChanged(const ChangedSignal::Slot& slot) override {
    return presentity_->ConnectOnChanged(slot);
  }

 private:
  const boost::shared_ptr<mdl::Presentity> presentity_;
};

std::wstring KeyOf(const resip::Uri& uri) { return uri.host().empty() ? std::wstring() : mdl::ImManager::PeerKey(uri); }

}  // namespace

std::shared_ptr<IChatPresence> MakePresentityChatPresence(const boost::shared_ptr<mdl::Presentity>& presentity) {
  if (!presentity) return nullptr;
  return std::make_shared<PresentityChatPresence>(presentity);
}

boost::shared_ptr<mdl::ListContact> FindListedContact(const boost::shared_ptr<mdl::Contact>& peer,
                                                      const std::vector<boost::shared_ptr<mdl::ListContact>>& listed) {
  if (!peer) return nullptr;
  const std::wstring key = KeyOf(peer->GetRemoteId().GetNameAddr().uri());
  // Without this check a peer with no host would match a listed entry with no host, as both keys
  // are empty.
  if (key.empty()) return nullptr;
  for (const auto& entry : listed) {
    const auto presentity = entry ? entry->GetPresentity() : nullptr;
    // Null entries and entries without a presentity are skipped, and the first match in list order
    // wins.
    if (presentity && KeyOf(presentity->GetUri()) == key) return entry;
  }
  return nullptr;
}

std::shared_ptr<IChatPresence> FindChatPresence(const boost::shared_ptr<mdl::Contact>& peer,
                                                const std::vector<boost::shared_ptr<mdl::ListContact>>& listed) {
  if (!peer) return nullptr;
  if (auto own = peer->GetPresentity()) return MakePresentityChatPresence(own);
  const auto entry = FindListedContact(peer, listed);
  return entry ? MakePresentityChatPresence(entry->GetPresentity()) : nullptr;
}

}  // namespace gui
