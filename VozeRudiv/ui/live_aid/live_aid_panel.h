#pragma once

#include <functional>
#include <memory>

#include <boost/shared_ptr.hpp>
#include <wx/bitmap.h>

#include "brisolutils/signal.h"
#include "ui/controls/abstract_panel.h"

class wxSizer;
class wxStaticBitmapEx;

namespace mdl {
class Contact;
class ISettingsManager;
class IUserAccount;
class ILiveAidManager;
class IOneShotTimer;
class IRemoteSettings;
class ITimerSource;
namespace presence {
class IPersonalPresenceManager;
}
}  // namespace mdl

namespace gui {

class LiveAidWindow;

class UserInfoPopup;

// What the avatar follows. Its presence mark: the user's own presence, read
// against the configuration's activities, while signed in. Its picture: the
// photo of the user's own contact (its vCard), made at sign-in and anew
// when the presence reports a new vCard address.
struct OwnAvatarServices {
  std::function<bool()> signedIn;
  // The slot runs at every account event.
  std::function<Signal<void()>::Connection(std::function<void()>)> onAccountEvent;
  std::function<boost::shared_ptr<const mdl::IRemoteSettings>()> remoteSettings;
  mdl::presence::IPersonalPresenceManager* presence = nullptr;
  // "/server/user-name": the own address when the configuration has no
  // user id or no domain.
  std::function<std::wstring()> userName;
  // The user as a contact of the account, from the own address
  // ("user@domain"); null when it cannot be made.
  std::function<boost::shared_ptr<mdl::Contact>(const std::wstring& address)> makeOwnContact;
  // Null: the program's timers.
  mdl::ITimerSource* timers = nullptr;
};

// The avatar of the account's user: its sign-in state and events, its
// presence manager, the user name of `settings` (may be null), and the own
// contact made on the account.
OwnAvatarServices AccountAvatarServices(
    mdl::IUserAccount* account, mdl::ISettingsManager* settings,
    std::function<boost::shared_ptr<const mdl::IRemoteSettings>()> remoteSettings, mdl::ITimerSource* timers);

// The strip of the main window with the user's picture on the left and the
// live aid list filling the rest. It posts no notices itself.
class LiveAidPanel : public AbstractPanel {
 public:
  // As the avatar badges (AvatarBadge) number them.
  enum AvatarPresence { NoMark = 0, GreenMark = 1, RedMark = 2, InCallMark = 3, AwayMark = 4 };

  // Joins `sizer`, or the parent's own when null, with the growth flags.
  LiveAidPanel(std::weak_ptr<mdl::ILiveAidManager> manager, AbstractPanel* parent, wxSizer* sizer, int growth);
  ~LiveAidPanel() override;

  LiveAidWindow* GetLiveAidWindow() const { return window_; }
  void SetAvatarPresence(int mark);
  void SetAvatarImage(const wxImage& image);
  void SetDefaultAvatar();
  int GetAvatarPresence() const { return presence_; }
  // The user's picture, 48 x 48, without frame or mark.
  const wxBitmap& GetAvatarPicture() const { return avatarPicture_; }

  // The mark follows the own presence from now on (and is set at once).
  void FollowOwnPresence(OwnAvatarServices services);
  // Signed out there is no mark (the sign-out took it off) until the next
  // presence while signed in.
  void UpdateLiveAidItem(bool signedIn);
  // The mark of an activity: none when the configuration lacks it; else
  // by its availability, which the own availability (1 available, 2 not)
  // overrides: green, or, unavailable, the away mark for an activity of
  // one who is not there (away, lunch) and the red one for the others.
  static int MarkOf(bool knownActivity, const std::wstring& activityId, int configuredAvailability,
                    int ownAvailability);

  // Null before the sign-in, and after the sign-out.
  const boost::shared_ptr<mdl::Contact>& GetOwnContact() const { return ownContact_; }
  // The open pop-up of the user's own card, or null.
  UserInfoPopup* GetPopup() const { return popup_; }
  wxWindow* GetAvatar() const;
  // A click on the avatar: the own card in a pop-up, once the contact's
  // record is in (an open pop-up closes first).
  void OnImageButton();

 private:
  void ShowAvatar();
  void OnUserAccountEvent();
  void StartContactInfoUpdate();
  void OnContactInfoUpdated();
  void OnContactInfoLost();
  void OnVCardURLChanged(const std::wstring& url);
  std::wstring OwnAddress() const;
  wxWindow* MakeOwnCard(wxWindow* parent) const;

  LiveAidWindow* window_ = nullptr;
  wxWindow* avatarStop_ = nullptr;
  wxStaticBitmapEx* avatar_ = nullptr;
  wxBitmap avatarPicture_;
  int presence_ = NoMark;
  OwnAvatarServices own_;
  Signal<void()>::Connection presenceChanged_;
  Signal<void()>::Connection accountEvents_;
  boost::shared_ptr<boost::signals2::scoped_connection> vcardChanged_;
  bool signedIn_ = false;
  bool contactInfoAvailable_ = false;
  boost::shared_ptr<mdl::Contact> ownContact_;
  Signal<void()>::Connection contactChanged_;
  // The vCard address the presence reported last; empty: the contact's own.
  std::wstring vcardUrl_;
  std::unique_ptr<mdl::IOneShotTimer> retry_;
  // Goes by itself; its close callback forgets it.
  UserInfoPopup* popup_ = nullptr;
};

}  // namespace gui
