#pragma once

#include <functional>
#include <memory>

#include <boost/shared_ptr.hpp>
#include <wx/bitmap.h>

#include "brisolutils/signal.h"

#include "controls/abstract_panel.h"

class wxSizer;
class wxStaticBitmapEx;

namespace mdl {
class ILiveAidManager;
class IRemoteSettings;
namespace presence {
class IPersonalPresenceManager;
}
}  // namespace mdl

namespace gui {

class LiveAidWindow;

// What the avatar's presence mark follows: the user's own presence, read
// against the configuration's activities, while signed in.
struct OwnAvatarServices {
  std::function<bool()> signedIn;
  std::function<boost::shared_ptr<const mdl::IRemoteSettings>()> remoteSettings;
  mdl::presence::IPersonalPresenceManager* presence = nullptr;
};

// The strip of the main window with the user's picture on the left and the
// live aid list filling the rest. It posts no notices itself.
class LiveAidPanel : public AbstractPanel {
 public:
  enum AvatarPresence { NoMark = 0, GreenMark = 1, RedMark = 2, InCallMark = 3 };

  // Joins `sizer`, or the parent's own when null, with the growth flags.
  LiveAidPanel(std::weak_ptr<mdl::ILiveAidManager> manager, AbstractPanel* parent, wxSizer* sizer, int growth);
  ~LiveAidPanel() override;

  LiveAidWindow* GetLiveAidWindow() const { return window_; }
  void SetAvatarPresence(int mark);
  void SetAvatarImage(const wxImage& image);
  void SetDefaultAvatar();
  int GetAvatarPresence() const { return presence_; }

  // The mark follows the own presence from now on (and is set at once).
  void FollowOwnPresence(OwnAvatarServices services);
  // Signed out the mark stays as it was.
  void UpdateLiveAidItem(bool signedIn);
  // The mark of an activity: none when the configuration lacks it; else
  // red or green by its availability, which the own availability (1
  // available, 2 not) overrides.
  static int MarkOf(bool knownActivity, int configuredAvailability, int ownAvailability);

 private:
  void ShowAvatar();

  LiveAidWindow* window_ = nullptr;
  wxStaticBitmapEx* avatar_ = nullptr;
  wxBitmap avatarPicture_;
  int presence_ = NoMark;
  OwnAvatarServices own_;
  Signal<void()>::Connection presenceChanged_;
};

}  // namespace gui
