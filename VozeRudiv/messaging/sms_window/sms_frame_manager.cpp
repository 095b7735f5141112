/*
 * Opens the SMS windows and remembers each as a raw pointer beside the connection to its destroyed
 * signal, contact windows in one table and group windows in another. Closing only asks a window to
 * go; its entry stays until the signal reaches OnFrameDestroyed, which removes it from the table
 * that holds it. A change of either account setting takes the same closing path, for the contact
 * table alone.
 */
#include "messaging/sms_window/sms_frame_manager.h"

#include <algorithm>

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "engine/contact/contact.h"
#include "engine/settings/isettings_manager.h"
#include "messaging/sms_window/sms_frame.h"

namespace gui {

namespace {

constexpr long kFrameStyle = wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN;

}  // namespace

// The parameter has been moved from when the body runs, so the settings are read through the
// member. Without settings no account change closes windows.
SmsFrameManager::SmsFrameManager(SmsServices services) : services_(std::move(services)) {
  if (services_.settings) {
    addressChanged_ = services_.settings->ConnectOnChanged(L"/server/address", [this] { CloseAllSmsFrames(); });
    userNameChanged_ = services_.settings->ConnectOnChanged(L"/server/user-name", [this] { CloseAllSmsFrames(); });
  }
}

// The windows' slots capture this manager, so their connections are let go before the tables are
// emptied.
SmsFrameManager::~SmsFrameManager() {
  // The windows stay open.
  for (FrameEntry& entry : frames_) entry.destroyed.reset();
  for (auto& [frame, destroyed] : groupFrames_) destroyed.reset();
  frames_.clear();
  groupFrames_.clear();
}

SmsFrame* SmsFrameManager::FindSmsFrame(const mdl::RemoteId& identity) const {
  for (const FrameEntry& entry : frames_) {
    if (entry.identity == identity) return entry.frame;
  }
  return nullptr;
}

void SmsFrameManager::OpenSmsFrame(const boost::shared_ptr<mdl::Contact>& contact, const std::wstring&,
                                   const std::wstring& text) {
  if (!contact) return;
  if (SmsFrame* frame = FindSmsFrame(contact->GetRemoteId())) {
    // The window keeps the text it has.
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Raise();
    return;
  }
  BLOG_INFO(brisol::log_channel::gui) << L"SMS window for " << contact->GetDisplayName();
  auto* frame = new SmsFrame(contact, services_, nullptr, wxID_ANY, L"SMS " + contact->GetDisplayName(),
                             wxDefaultPosition, wxDefaultSize, kFrameStyle, "frame");
  if (!text.empty()) frame->SetText(text);
  // The entry holds its own copy of the identity as it is at opening; later lookups compare with
  // that.
  FrameEntry entry{contact->GetRemoteId(), frame,
                   frame->ConnectOnDestroyed([this](SmsFrame* gone) { OnFrameDestroyed(gone); })};
  frames_.push_back(std::move(entry));
  frame->Show();
}

void SmsFrameManager::OpenSmsGroupFrame(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts) {
  BLOG_INFO(brisol::log_channel::gui) << L"SMS window for a group of " << contacts.size();
  // Not tracked: a later window for one of them is a window of its own, and
  // another account leaves it open.
  auto* frame = new SmsFrame(contacts, services_, nullptr, wxID_ANY, _("SMS group"), wxDefaultPosition,
                             wxDefaultSize, kFrameStyle, "frame");
  groupFrames_.emplace_back(frame, frame->ConnectOnDestroyed([this](SmsFrame* gone) { OnFrameDestroyed(gone); }));
  frame->Show();
}

namespace {

// The entries leave their table as the windows are deleted: the windows are
// taken first.
void DestroyFrames(const std::vector<SmsFrame*>& frames) {
  for (SmsFrame* frame : frames) {
    // Destroy queues a top-level window for deletion instead of deleting it at once, so a second
    // close can meet one that is already queued; it is skipped.
    if (!frame->IsBeingDeleted()) frame->Destroy();
  }
}

}  // namespace

void SmsFrameManager::CloseAllSmsFrames() {
  std::vector<SmsFrame*> frames;
  for (const FrameEntry& entry : frames_) frames.push_back(entry.frame);
  DestroyFrames(frames);
}

void SmsFrameManager::CloseEverySmsFrame() {
  CloseAllSmsFrames();
  std::vector<SmsFrame*> frames;
  for (const auto& [frame, destroyed] : groupFrames_) frames.push_back(frame);
  DestroyFrames(frames);
}

// The pointer is only compared, not followed, so it does not matter how far the window's
// destruction has got. A window sits in one table only, so a hit among the contact windows ends
// the search.
void SmsFrameManager::OnFrameDestroyed(SmsFrame* frame) {
  const auto found =
      std::find_if(frames_.begin(), frames_.end(), [frame](const FrameEntry& entry) { return entry.frame == frame; });
  if (found != frames_.end()) {
    frames_.erase(found);
    return;
  }
  std::erase_if(groupFrames_, [frame](const auto& entry) { return entry.first == frame; });
}

}  // namespace gui
