#pragma once

#include <string>
#include <utility>
#include <vector>

#include "brisolutils/signal.h"
#include "engine/contact/remote_id.h"
#include "messaging/sms_window/isms_frame_manager.h"
#include "messaging/sms_window/sms_services.h"

namespace gui {

class SmsFrame;

// The one way SMS windows are opened: at most one window per contact
// identity (an open one is brought forward), untracked windows for groups;
// the tracked ones close when the user's server address or user name
// changes (they belong to one account). GUI thread.
class SmsFrameManager : public ISmsFrameManager {
 public:
  explicit SmsFrameManager(SmsServices services);
  ~SmsFrameManager() override;

  void OpenSmsFrame(const boost::shared_ptr<mdl::Contact>& contact, const std::wstring& extra,
                    const std::wstring& text) override;
  void OpenSmsGroupFrame(const std::vector<boost::shared_ptr<mdl::Contact>>& contacts) override;
  void CloseAllSmsFrames() override;
  // The program's end: the group windows as well.
  void CloseEverySmsFrame();

  // The window of that identity, or null.
  SmsFrame* FindSmsFrame(const mdl::RemoteId& identity) const;
  std::size_t GetFrameCount() const { return frames_.size(); }

 private:
  struct FrameEntry {
    mdl::RemoteId identity;
    SmsFrame* frame = nullptr;  // a top-level window: the toolkit deletes it
    Signal<void(SmsFrame*)>::Connection destroyed;
  };

  void OnFrameDestroyed(SmsFrame* frame);

  SmsServices services_;
  // Looked through by identity equality, in the order the windows opened:
  // a number and an address that name one person compare equal without
  // being ordered alike.
  std::vector<FrameEntry> frames_;
  // Known only so that the program's end closes them too.
  std::vector<std::pair<SmsFrame*, Signal<void(SmsFrame*)>::Connection>> groupFrames_;
  Signal<void()>::Connection addressChanged_;
  Signal<void()>::Connection userNameChanged_;
};

}  // namespace gui
